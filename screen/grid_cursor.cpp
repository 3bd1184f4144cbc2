// The grid cursor's moves, the shortest keys between two items, and hitting an item.
#include "screen/grid_cursor.h"

#include <array>
#include <vector>

#include "screen/cell_helpers.h"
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

std::string gridKeys(GridShape shape, int from, int to) {
    const int n = shape.count();
    if (from < 1 || from > n || to < 1 || to > n) return {};
    constexpr std::array<uint8_t, 4> arrows = {scan::right, scan::left, scan::down, scan::up};
    // Breadth first from `from`; each item remembers the item and arrow it was reached by.
    std::vector<int> cameFrom(size_t(n + 1), 0);
    std::vector<uint8_t> arrowTo(size_t(n + 1), 0);
    std::vector<int> queue{from};
    cameFrom[size_t(from)] = from;
    for (size_t i = 0; i < queue.size() && cameFrom[size_t(to)] == 0; ++i)
        for (const uint8_t arrow : arrows) {
            const int next = moveInGrid(queue[i], shape, arrow);
            if (cameFrom[size_t(next)] != 0) continue;
            cameFrom[size_t(next)] = queue[i];
            arrowTo[size_t(next)] = arrow;
            queue.push_back(next);
        }
    std::string keys;
    for (int at = to; at != from; at = cameFrom[size_t(at)]) keys.insert(0, extendedKey(arrowTo[size_t(at)]));
    return keys;
}

int gridItemAt(const GridLayout& grid, int16_t x, int16_t y) {
    for (int item = 1; item <= grid.shape.count(); ++item) {
        const GridCell c = grid.cellOf(item);
        if (y == c.row && x >= c.column - 1 && x <= c.column + grid.width) return item;
    }
    return 0;
}

void drawItemMarkers(Console& con, const GridLayout& grid, GridCell at) {
    drawMarkers(con, at.column, at.row, grid.width, grid.leftMarker, grid.rightMarker);
}

bool GridSelection::move(uint8_t key) {
    if (!keyRight(key) && !keyLeft(key) && !keyDown(key) && !keyUp(key)) return false;
    const GridCell from = cell();
    eraseMarkers(con_, from.column, from.row, layout_.width);
    item_ = moveInGrid(item_, layout_.shape, key);
    drawMarkers();
    return true;
}

}  // namespace doduv
