#include "screen/grid_cursor.h"

#include "screen/pc_keys.h"

namespace doduv {

int moveInGrid(int index, GridShape shape, uint8_t key) {
    const int n = shape.count();
    const int at = index - 1;  // 0-based, row by row
    if (keyRight(key)) return (at + 1) % n + 1;
    if (keyLeft(key)) return (at + n - 1) % n + 1;
    if (!keyDown(key) && !keyUp(key)) return index;
    // Down and Up count the same items column by column.
    const int byColumn = (at % shape.columns) * shape.rows + at / shape.columns;
    const int next = (byColumn + (keyDown(key) ? 1 : n - 1)) % n;
    return (next % shape.rows) * shape.columns + next / shape.rows + 1;
}

}  // namespace doduv
