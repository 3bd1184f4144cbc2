// The line input field: a short text typed at a given cell, echoed in white and
// upper-cased, with Backspace, Enter and Escape; and padding a text with blanks.
#pragma once

#include <cstdint>
#include <string>

#include "base/pc_keys.h"
#include "screen/console.h"

namespace doduv {

// What readField returns on Escape: "─│─".
inline const std::string cancelMark = "\xC4\xB3\xC4";

// Ctrl-Z: where VX.CFG's data ends for its reader, so a text holding it would read back
// cut short there. The field ignores the key, and so stores only what reads back whole.
constexpr uint8_t endOfDataMark = 26;

// Whether readField stores a key byte (already upper-cased) rather than act on it or ignore it.
constexpr bool fieldStoresKey(uint8_t key) {
    return key != keyEnter && key != keyEscape && key != keyBackspace && key != endOfDataMark;
}

// Reads at most m characters from column x of row y; the m-th ends the field without Enter.
std::string readField(Console& con, int16_t m, int16_t x, int16_t y);

// Adds blanks until text is w characters long, on the right or on the left; never shortens.
void padText(std::string& text, int16_t w, bool padRight);

}  // namespace doduv
