// The grid cursor's moves, the keys between two items, and the item a cell belongs to.
#include "screen/grid_cursor.h"

#include "base/pc_keys.h"
#include "screen/cell_helpers.h"

namespace doduv {

int moveInGrid(int index, GridShape shape, uint8_t key) {
    const int n = shape.count();
    const int at = index - 1;  // 0-based, row by row
    if (keyRight(key)) return (at + 1) % n + 1;
    // Adding n first keeps the remainder from going negative on item 1, so Left there wraps to
    // item n.
    if (keyLeft(key)) return (at + n - 1) % n + 1;
    if (!keyDown(key) && !keyUp(key)) return index;
    // Down and Up count the same items column by column.
    const int byColumn = (at % shape.columns) * shape.rows + at / shape.columns;
    const int next = (byColumn + (keyDown(key) ? 1 : n - 1)) % n;
    // Turns the column-wise position back into a row-wise number. With 3 columns and 2 rows, Down
    // on item 4 has byColumn 1 and next 2, which gives item 2, the head of the second column.
    return (next % shape.rows) * shape.columns + next / shape.rows + 1;
}

std::string gridKeys(GridShape shape, int from, int to) {
    const int n = shape.count();
    if (from < 1 || from > n || to < 1 || to > n) return {};
    const int forward = (to - from + n) % n;
    // In a grid of six, going from 1 to 6 is 5 steps forward but 1 back, so a single Left is sent.
    const bool right = forward <= n - forward;
    const std::string press = extendedKey(right ? scan::right : scan::left);
    std::string keys;
    for (int i = 0; i < (right ? forward : n - forward); ++i) keys += press;
    return keys;
}

int gridItemAt(const GridLayout& grid, int16_t x, int16_t y) {
    for (int item = 1; item <= grid.shape.count(); ++item) {
        const GridCell c = grid.cellOf(item);
        // Both bounds take in a marker cell; where two items share one, the lower number wins.
        if (y == c.row && x >= c.column - 1 && x <= c.column + grid.width) return item;
    }
    return 0;
}

void drawItemMarkers(Console& con, const GridLayout& grid, GridCell at) {
    drawMarkers(con, at.column, at.row, grid.width, grid.leftMarker, grid.rightMarker);
}

bool GridSelection::move(uint8_t key) {
    if (!keyRight(key) && !keyLeft(key) && !keyDown(key) && !keyUp(key)) return false;
    // Read before item_ changes, because cell() follows item_.
    const GridCell from = cell();
    eraseMarkers(con_, from.column, from.row, layout_.width);
    item_ = moveInGrid(item_, layout_.shape, key);
    drawMarkers();
    return true;
}

}  // namespace doduv
