// What a terminal's mouse report says, in the terminal's own cells: a button pressed or
// released where, as xterm encodes it (SGR 1006: ESC [ < b ; x ; y M or m; X10: ESC [ M b x y),
// and which reports stand for a click the screens take: presses of the left and right
// buttons and the wheel. Release and motion mean nothing to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/mouse_click.h"

namespace doduv {

struct MouseReport {
    int code = 0;          // the button byte less its offset: button, modifier and motion bits
    int x = 0, y = 0;      // the terminal's column and row, 1-based
    bool release = false;  // SGR's final 'm'; X10 says it with button 3 instead
    bool operator==(const MouseReport&) const = default;
};

// An SGR report from its parameters after the '<' and its final byte; nullopt when they are
// not three decimal numbers and M or m.
std::optional<MouseReport> sgrReport(std::string_view params, char final);
// An X10 report from the three bytes after "ESC [ M"; nullopt when one is below the offset.
std::optional<MouseReport> x10Report(std::string_view bytes);
// Whether a terminal can send the byte as the report's byte at (0 the button, 1 the column,
// 2 the row): a button byte is never below the offset, a cell byte never a control but 0,
// xterm's mark for a cell past the last it can encode.
bool x10ReportByte(size_t at, uint8_t b);

// The button of a press the screens are told of; nullopt for a release, motion, the middle
// button and the rest. Shift, Alt and Ctrl held with it do not change it.
std::optional<MouseClick::Button> pressedButton(const MouseReport& report);

}  // namespace doduv
