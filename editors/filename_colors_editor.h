// The filename colours editor: the thirty extension entries as a 6 x 5 grid whose
// cursor cells are columns 13, 23, ..., 63 of rows 8-12, with edit, clear and help.
#pragma once

#include <cstdint>
#include <string>

#include "editors/program.h"
#include "screen/grid_cursor.h"
#include "screen/mouse_click.h"

namespace doduv {

// Entry n's cursor cell: column 13 + 10 x ((n - 1) mod 6), row 8 + (n - 1) / 6.
constexpr GridShape extensionGrid{6, 5};
GridCell extensionCell(int entry);
int extensionEntry(GridCell cell);  // 0 when cell is no entry's cursor cell

void editFilenameColors(Program& p);
void drawFilenameColorsFrame(Program& p);
void drawExtensionGrid(Program& p);
// clear: C (empty the entry) rather than Enter (new text, then a colour).
void editExtEntry(Program& p, int16_t column, int16_t row, bool clear);
void showFilenameColorsHelp(Program& p);

// What a click stands for with the cursor on entry: a left click on an entry's five cells
// or the marker cells beside them (columns c-1 to c+5 of its row, c its cursor column)
// Right or Left to it, or Enter when it is the cursor's entry; the hint on row 25 F1;
// anything else nothing.
std::string filenameColorsClickKeys(int entry, const MouseClick& click);

}  // namespace doduv
