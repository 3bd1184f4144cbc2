// Blinking text where the terminal draws none: who blinks the cells (the terminal, this
// program, or nobody), and the program's own rhythm. A PC adapter shows a blinking cell
// on, then off (its glyph drawn in its background colour) a little under twice a second.
#pragma once

#include <chrono>
#include <string_view>

namespace doduv {

enum class BlinkMode {
    terminal,  // the cells are sent with the terminal's blink attribute
    soft,      // the program rewrites them, on and off
    off,       // shown steady
};

// How long a blinking cell stays on, and then off.
constexpr std::chrono::milliseconds softBlinkPhase{250};

// term: TERM; entryBlinks: its terminfo entry says how to blink; setting: DODUV_BLINK
// ("terminal", "soft" or "off" in any case; anything else, or null, is the rule alone).
// The rule: the program blinks where the entry cannot, and for the emulators known to
// draw no blink however asked: alacritty and rxvt-unicode, by the names they set.
BlinkMode blinkModeFor(std::string_view term, bool entryBlinks, const char* setting);

}  // namespace doduv
