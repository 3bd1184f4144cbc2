// The "Select Color" pop-up: thirty two-cell swatches, colours 1-15 on row 18 and
// 17-31 (the same, blinking) on row 20, each at column 8 + 4k, framed by '<' '>'.
#pragma once

#include <cstdint>
#include <string>

#include "editors/program.h"
#include "screen/grid_cursor.h"
#include "screen/mouse_click.h"

namespace doduv {

// Swatches 1-15 are colours 1-15 on row 18, swatches 16-30 the same blinking (17-31) on
// row 20; a swatch's left cell is column 8 + 4 x its colour less the blink.
constexpr GridShape swatchGrid{15, 2};
GridCell swatchCell(int swatch);
int swatchAt(GridCell cell);  // 0 when cell is no swatch's left cell
int16_t swatchColor(int swatch);

// Where the picker starts for a stored colour; anything not a swatch starts on colour 1.
GridCell swatchPosition(int16_t colour);

// The thirty swatches on the cursor's row and the row two below it.
void drawSwatches(Console& con);

// Enter stores the colour under the cursor, and newExt unless entry is 1; Escape stores nothing.
void pickColor(Program& p, int16_t entry, const std::string& newExt);

// What a click stands for with the cursor on swatch: a left click on a swatch's two cells
// or the marker cells beside them (columns 4k+7 to 4k+10 of rows 18 and 20) Right or Left
// to it and Enter; anything else nothing.
std::string pickerClickKeys(int swatch, const MouseClick& click);

}  // namespace doduv
