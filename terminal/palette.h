// The PC attribute byte as a terminal shows it, for terminals of 256, 16, 8 or no colours.
#pragma once

#include <cstdint>

namespace doduv {

// ANSI colour number of a PC palette colour (0-15).
// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round: swap them.
constexpr int ansiColor(int pc) { return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

struct TerminalLook {
    int fg = -1, bg = -1;  // ANSI colour numbers; -1 on a terminal without colours
    bool bold = false, blink = false, reverse = false;
    bool hidden = false;  // nothing shows but the background (monochrome black on black)
    bool operator==(const TerminalLook&) const = default;
};

TerminalLook terminalLook(uint8_t attr, int colors);

}  // namespace doduv
