// A cursor over a grid of items numbered 1 to columns x rows, row by row. Right and
// Left step through the numbers; Down and Up run column by column, so the foot of a
// column leads to the head of the next. Every direction wraps from the last to the first.
#pragma once

#include <cstdint>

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

}  // namespace doduv
