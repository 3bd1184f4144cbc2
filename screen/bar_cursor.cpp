// Moving the highlight bar, and the keys that bring it to a given row.
#include "screen/bar_cursor.h"

#include "base/pc_keys.h"
#include "screen/cell_helpers.h"

namespace doduv {

// The wrap tests compare for equality, so row must be one of the bar's rows; any other could step
// past the ends.
int16_t barRowAfter(const BarLayout& bar, int16_t row, uint8_t key) {
    if (keyUp(key)) return row == bar.firstRow ? bar.lastRow : int16_t(row - bar.rowStep);
    if (keyDown(key)) return row == bar.lastRow ? bar.firstRow : int16_t(row + bar.rowStep);
    return row;
}

std::string barKeys(const BarLayout& bar, int16_t from, int16_t to) {
    if (!bar.holdsRow(from) || !bar.holdsRow(to)) return {};
    const int rows = (bar.lastRow - bar.firstRow) / bar.rowStep + 1;
    // Adding rows keeps the remainder from going negative: with rows 10, 12, 14 and 16, going from
    // 16 to 10 gives (-3 + 4) % 4 = 1, one Down that wraps.
    const int down = ((to - from) / bar.rowStep + rows) % rows;
    const bool goDown = down <= rows - down;
    const std::string step = extendedKey(goDown ? scan::down : scan::up);
    std::string keys;
    for (int i = 0; i < (goDown ? down : rows - down); ++i) keys += step;
    return keys;
}

void BarCursor::highlight() const { highlightBar(con_, row_, layout_.firstColumn, layout_.lastColumn); }

bool BarCursor::move(uint8_t key) {
    if (!keyUp(key) && !keyDown(key)) return false;
    // Uses the old row_, so it must come before the step; the new row stays unpainted until
    // highlight() is called.
    unhighlightBar(con_, row_, layout_.firstColumn, layout_.lastColumn, layout_.text, layout_.back);
    row_ = barRowAfter(layout_, row_, key);
    return true;
}

}  // namespace doduv
