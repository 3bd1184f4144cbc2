// The highlight bar of a menu or a list: a fixed span of columns on one of a run of
// evenly spaced rows, moved by Up and Down and wrapping from the last row to the first.
// Rows and columns are the screen's, 1-based.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"

namespace doduv {

struct BarLayout {
    int16_t firstRow, lastRow, rowStep;
    int16_t firstColumn, lastColumn;
    int16_t text, back;  // the colours a row goes back to when the bar leaves it
    bool holdsRow(int16_t row) const { return row >= firstRow && row <= lastRow && (row - firstRow) % rowStep == 0; }
};

// The row Up or Down takes the bar to from row, wrapping; any other key leaves it there.
int16_t barRowAfter(const BarLayout& bar, int16_t row, uint8_t key);

// The Up or Down key bytes that take the bar from row from to row to, the fewest there
// are (Down when both ways are as short); empty when it is there or to is no bar row.
std::string barKeys(const BarLayout& bar, int16_t from, int16_t to);

class BarCursor {
   public:
    BarCursor(Console& con, const BarLayout& layout) : con_(con), layout_(layout), row_(layout.firstRow) {}
    int16_t row() const { return row_; }
    void highlight() const;
    // Up or Down: the row under the bar gets its colours back and the bar steps. False
    // for any other key, which changes nothing.
    bool move(uint8_t key);

   private:
    Console& con_;
    BarLayout layout_;
    int16_t row_;
};

}  // namespace doduv
