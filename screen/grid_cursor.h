// A cursor over a grid of items numbered 1 to columns x rows, row by row. Right and
// Left step through the numbers; Down and Up run column by column, so the foot of a
// column leads to the head of the next. Every direction wraps from the last to the first.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"

namespace doduv {

struct GridCell {
    int16_t column, row;  // a screen cell, columns 1-80, rows 1-25
    bool operator==(const GridCell&) const = default;
};

struct GridShape {
    int columns, rows;
    int count() const { return columns * rows; }
};

// The item the key moves the cursor to from item index; other keys leave it where it is.
int moveInGrid(int index, GridShape shape, uint8_t key);

// The key bytes that move the cursor from item from to item to by Right or Left through
// the items' numbers, whichever takes fewer presses (Right when both take as many): the
// same cells change as when a user presses them. Empty when it is there already.
std::string gridKeys(GridShape shape, int from, int to);

// A grid as it stands on the screen: each item's cursor cell, the cells the item takes
// from there, and the markers drawn in the cell just left and just right of those.
struct GridLayout {
    GridShape shape;
    GridCell (*cellOf)(int item);
    int16_t width;
    uint8_t leftMarker, rightMarker;
};

// The item whose cells or marker cells hold (x, y); 0 when none does.
int gridItemAt(const GridLayout& grid, int16_t x, int16_t y);

void drawItemMarkers(Console& con, const GridLayout& grid, GridCell at);

// The selected item of a grid on the screen, shown by its markers.
class GridSelection {
   public:
    GridSelection(Console& con, const GridLayout& layout, int item) : con_(con), layout_(layout), item_(item) {}
    int item() const { return item_; }
    GridCell cell() const { return layout_.cellOf(item_); }
    void drawMarkers() const { drawItemMarkers(con_, layout_, cell()); }
    // An arrow: the markers are erased, the cursor moves and they are drawn again. False
    // for any other key, which changes nothing.
    bool move(uint8_t key);

   private:
    Console& con_;
    GridLayout layout_;
    int item_;
};

}  // namespace doduv
