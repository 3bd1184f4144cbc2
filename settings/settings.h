// The one record of every value the program edits, as the lister's VX.CFG stores it.
// Texts are byte strings of code page 437; numbers are 16-bit as in the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/pc_text.h"

namespace doduv {

struct ExtColorEntry {
    std::string ext;    // at most 5 bytes; empty for a free entry
    int16_t color = 0;  // 1-15, or 17-31 blinking; 0 for a free entry
    bool operator==(const ExtColorEntry&) const = default;
};

constexpr int extColorCount = 30;
inline constexpr const char* dirEntryText = "<DIR>";

// directWrites and snowChecking come from ConsoleSwitches: they are the console's own switches.
struct Settings : ConsoleSwitches {
    int16_t reservedColor = 7;
    int16_t pauseColor = lightMagenta;
    int16_t borderColor = lightBlue;
    int16_t normalColor = lightCyan;
    int16_t highlightColor = yellow;
    int16_t sizeColor = yellow;
    int16_t dateColor = lightGreen;
    int16_t timeColor = lightRed;
    uint8_t sortKey = 'N';
    uint8_t dirFormat = '2';
    bool screenPausing = true;
    bool screenClearing = false;
    bool separateDirs = true;
    bool sortDescending = false;
    bool showHidden = true;
    std::array<ExtColorEntry, extColorCount> extColors{ExtColorEntry{dirEntryText, lightMagenta}};

    // Entries are numbered 1 to 30.
    ExtColorEntry& entry(int n) { return extColors[size_t(n - 1)]; }
    const ExtColorEntry& entry(int n) const { return extColors[size_t(n - 1)]; }

    bool operator==(const Settings&) const = default;
};

}  // namespace doduv
