// The line input field: a short text typed at a given cell, echoed in white and
// upper-cased, with Backspace, Enter and Escape (its cancel mark and the keys it stores
// are base/pc_text.h's, which the settings' value domains share).
#pragma once

#include <cstdint>
#include <string>

#include "base/pc_text.h"
#include "screen/console.h"

namespace doduv {

// Reads at most m characters from column x of row y; the m-th ends the field without Enter.
std::string readField(Console& con, int16_t m, int16_t x, int16_t y);

}  // namespace doduv
