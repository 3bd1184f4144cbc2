// The two grids a cursor walks, the thirty extension entries and the thirty colour
// swatches: each one's cells and numbers, and every move of its cursor, in screen cells.
#include "screen/grid_cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/pc_keys.h"
#include "editors/color_picker.h"
#include "editors/filename_colors_editor.h"

namespace doduv {
// A failing case then names the cell.
inline void PrintTo(const GridCell& c, std::ostream* os) { *os << "(" << c.column << "," << c.row << ")"; }
}  // namespace doduv

namespace doduv::test {
namespace {

enum class Grid { extensions, swatches };

GridCell moved(Grid grid, GridCell from, uint8_t key) {
    if (grid == Grid::extensions) return extensionCell(moveInGrid(extensionEntry(from), extensionGrid, key));
    return swatchCell(moveInGrid(swatchAt(from), swatchGrid, key));
}

TEST(GridCursor, EveryMoveOfBothGridsInScreenCells) {
    enum Direction { right, left, down, up };
    // Each direction's arrow (its scan code, which the letters M, K, P, H also give) and keypad digit.
    const uint8_t keys[4][2] = {{scan::right, '6'}, {scan::left, '4'}, {scan::down, '2'}, {scan::up, '8'}};
    const struct {
        Grid grid;
        Direction direction;
        GridCell from, to;
    } cases[] = {
        // The extension grid: columns 13-63 by tens, rows 8-12.
        {Grid::extensions, right, {13, 8}, {23, 8}},
        {Grid::extensions, right, {53, 12}, {63, 12}},
        {Grid::extensions, right, {63, 8}, {13, 9}},
        {Grid::extensions, right, {63, 11}, {13, 12}},
        {Grid::extensions, right, {63, 12}, {13, 8}},
        {Grid::extensions, left, {23, 8}, {13, 8}},
        {Grid::extensions, left, {63, 12}, {53, 12}},
        {Grid::extensions, left, {13, 9}, {63, 8}},
        {Grid::extensions, left, {13, 12}, {63, 11}},
        {Grid::extensions, left, {13, 8}, {63, 12}},
        {Grid::extensions, down, {13, 8}, {13, 9}},
        {Grid::extensions, down, {63, 11}, {63, 12}},
        {Grid::extensions, down, {13, 12}, {23, 8}},
        {Grid::extensions, down, {53, 12}, {63, 8}},
        {Grid::extensions, down, {63, 12}, {13, 8}},
        {Grid::extensions, up, {13, 9}, {13, 8}},
        {Grid::extensions, up, {63, 12}, {63, 11}},
        {Grid::extensions, up, {23, 8}, {13, 12}},
        {Grid::extensions, up, {63, 8}, {53, 12}},
        {Grid::extensions, up, {13, 8}, {63, 12}},
        // The swatches: columns 12-68 by fours, rows 18 and 20.
        {Grid::swatches, right, {12, 18}, {16, 18}},
        {Grid::swatches, right, {64, 20}, {68, 20}},
        {Grid::swatches, right, {68, 18}, {12, 20}},
        {Grid::swatches, right, {68, 20}, {12, 18}},
        {Grid::swatches, left, {16, 18}, {12, 18}},
        {Grid::swatches, left, {68, 20}, {64, 20}},
        {Grid::swatches, left, {12, 18}, {68, 20}},
        {Grid::swatches, left, {12, 20}, {68, 18}},
        {Grid::swatches, down, {12, 18}, {12, 20}},
        {Grid::swatches, down, {68, 18}, {68, 20}},
        {Grid::swatches, down, {12, 20}, {16, 18}},
        {Grid::swatches, down, {64, 20}, {68, 18}},
        {Grid::swatches, down, {68, 20}, {12, 18}},
        {Grid::swatches, up, {12, 20}, {12, 18}},
        {Grid::swatches, up, {68, 20}, {68, 18}},
        {Grid::swatches, up, {16, 18}, {12, 20}},
        {Grid::swatches, up, {68, 18}, {64, 20}},
        {Grid::swatches, up, {12, 18}, {68, 20}},
    };
    for (const auto& c : cases)
        for (const uint8_t key : keys[c.direction])
            EXPECT_EQ(moved(c.grid, c.from, key), c.to)
                << (c.grid == Grid::extensions ? "extensions" : "swatches") << ", key byte " << int(key) << " from ("
                << c.from.column << "," << c.from.row << ")";
    // Any other byte leaves the cursor where it is.
    for (const uint8_t key : {uint8_t(0), keyEnter, keyEscape, uint8_t('x'), scan::f1, uint8_t('5')}) {
        EXPECT_EQ(moved(Grid::extensions, {33, 10}, key), (GridCell{33, 10})) << int(key);
        EXPECT_EQ(moved(Grid::swatches, {40, 20}, key), (GridCell{40, 20})) << int(key);
    }
}

TEST(ExtensionCells, EntryNumbersRowByRow) {
    const int16_t columns[6] = {13, 23, 33, 43, 53, 63};
    // clang-format off
    const int entries[5][6] = {
        { 1,  2,  3,  4,  5,  6},  // row 8
        { 7,  8,  9, 10, 11, 12},
        {13, 14, 15, 16, 17, 18},
        {19, 20, 21, 22, 23, 24},
        {25, 26, 27, 28, 29, 30},  // row 12
    };
    // clang-format on
    for (int16_t row = 8; row <= 12; ++row)
        for (int i = 0; i < 6; ++i) {
            const GridCell cell{columns[i], row};
            const int n = entries[row - 8][i];
            EXPECT_EQ(extensionEntry(cell), n) << "column " << cell.column << ", row " << row;
            EXPECT_EQ(extensionCell(n), cell) << "entry " << n;
        }
    // Cells beside a cursor cell, and off the grid, are no entry's.
    for (const GridCell off : std::initializer_list<GridCell>{
             {12, 8}, {14, 8}, {18, 8}, {3, 8}, {73, 8}, {13, 7}, {13, 13}, {63, 13}, {0, 0}, {-7, 8}})
        EXPECT_EQ(extensionEntry(off), 0) << "column " << off.column << ", row " << off.row;
}

TEST(SwatchCells, SwatchesColoursAndCells) {
    const struct {
        int swatch;
        GridCell cell;
        int16_t colour;
    } cases[] = {
        {1, {12, 18}, 1},   {2, {16, 18}, 2},   {5, {28, 18}, 5},   {15, {68, 18}, 15},
        {16, {12, 20}, 17}, {20, {28, 20}, 21}, {21, {32, 20}, 22}, {30, {68, 20}, 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(swatchCell(c.swatch), c.cell) << "swatch " << c.swatch;
        EXPECT_EQ(swatchAt(c.cell), c.swatch) << "swatch " << c.swatch;
        EXPECT_EQ(swatchColor(c.swatch), c.colour) << "swatch " << c.swatch;
        EXPECT_EQ(swatchPosition(c.colour), c.cell) << "colour " << c.colour;
    }
    // The swatch's second cell, the marker cells between swatches and the rows around them are no swatch.
    for (const GridCell off : std::initializer_list<GridCell>{
             {13, 18}, {14, 18}, {15, 18}, {11, 20}, {8, 18}, {4, 18}, {72, 18}, {12, 19}, {12, 17}, {12, 22}, {0, 0}})
        EXPECT_EQ(swatchAt(off), 0) << "column " << off.column << ", row " << off.row;
}

}  // namespace
}  // namespace doduv::test
