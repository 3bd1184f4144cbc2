// The PC's text vocabulary, which the screen and the settings record both speak: the
// sixteen colours of the text palette, the console's two write-path switches, the
// upper-casing every key loop applies, the line input field's cancel mark and the keys it
// stores, the Ctrl-Z that ends VX.CFG's data, and the blanks that pad a fixed-width text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/pc_keys.h"

namespace doduv {

// The PC text palette.
enum Color : int16_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white
};

// The console's two write-path switches. The settings record derives from this, so the
// console reads the record's own fields: loading or editing them changes the next write.
struct ConsoleSwitches {
    bool directWrites = true;
    bool snowChecking = false;
    bool operator==(const ConsoleSwitches&) const = default;
};

// a-z as A-Z, every other byte as it is: no code page 437 letter above 127 changes.
constexpr uint8_t upperCase(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b; }

// The same bytes but for the case of a-z.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// What the line input field returns on Escape: "─│─".
inline const std::string cancelMark = "\xC4\xB3\xC4";

// Ctrl-Z: where VX.CFG's data ends for its reader, so a text holding it would read back
// cut short there. The field ignores the key, and so stores only what reads back whole.
constexpr uint8_t endOfDataMark = 26;

// Whether the line input field stores a key byte (already upper-cased) rather than act on
// it or ignore it.
constexpr bool fieldStoresKey(uint8_t key) {
    return key != keyEnter && key != keyEscape && key != keyBackspace && key != endOfDataMark;
}

// Adds blanks until text is w characters long, on the right or on the left; never shortens.
void padText(std::string& text, int16_t w, bool padRight);

}  // namespace doduv
