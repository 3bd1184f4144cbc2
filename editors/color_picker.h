// The "Select Color" pop-up: thirty two-cell swatches, colours 1-15 on row 18 and
// 17-31 (the same, blinking) on row 20, each at column 8 + 4k, framed by '<' '>'.
#pragma once

#include <cstdint>
#include <string>

#include "app/program.h"

namespace doduv {

struct SwatchCell {
    int16_t column;  // left cell of the swatch: 12, 16, ..., 68
    int16_t row;     // 18 or 20
    bool operator==(const SwatchCell&) const = default;
};

// Where the picker starts for a stored colour; anything not a swatch starts on colour 1.
SwatchCell swatchPosition(int16_t colour);

// The thirty swatches on the cursor's row and the row two below it.
void drawSwatches(Console& con);

// Enter stores the colour under the cursor, and newExt unless entry is 1; Escape stores nothing.
void pickColor(Program& p, int16_t entry, const std::string& newExt);

}  // namespace doduv
