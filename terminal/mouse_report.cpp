// Mouse reports, as xterm defines them: SGR's three decimal numbers and a final M (press)
// or m (release); X10's three bytes, each the value plus 32.
#include "terminal/mouse_report.h"

namespace doduv {

namespace {

constexpr int x10Offset = 32;
constexpr int lowButtonBits = 3, motionBit = 32, wheelBit = 64;
constexpr int modifierBits = 4 | 8 | 16;  // Shift, Alt, Ctrl
constexpr int largestNumber = 99999;      // more digits than any terminal's size: not a report

}  // namespace

std::optional<MouseReport> sgrReport(std::string_view params, char final) {
    if (final != 'M' && final != 'm') return std::nullopt;
    int numbers[3] = {0, 0, 0};
    size_t n = 0, digits = 0;
    for (const char c : params) {
        if (c >= '0' && c <= '9' && numbers[n] <= largestNumber / 10) {
            numbers[n] = numbers[n] * 10 + (c - '0');
            ++digits;
        } else if (c == ';' && n < 2 && digits > 0) {
            ++n, digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (n != 2 || digits == 0) return std::nullopt;
    return MouseReport{numbers[0], numbers[1], numbers[2], final == 'm'};
}

std::optional<MouseReport> x10Report(std::string_view bytes) {
    if (bytes.size() != 3) return std::nullopt;
    const int code = uint8_t(bytes[0]) - x10Offset, x = uint8_t(bytes[1]) - x10Offset,
              y = uint8_t(bytes[2]) - x10Offset;
    if (code < 0 || x < 1 || y < 1) return std::nullopt;
    return MouseReport{code, x, y, (code & lowButtonBits) == 3 && !(code & wheelBit)};
}

bool x10ReportByte(size_t at, uint8_t b) { return b >= x10Offset || (b == 0 && at > 0); }

std::optional<MouseClick::Button> pressedButton(const MouseReport& report) {
    if (report.release || (report.code & motionBit)) return std::nullopt;
    switch (report.code & ~modifierBits) {
        case 0: return MouseClick::Button::left;
        case 2: return MouseClick::Button::right;
        case wheelBit: return MouseClick::Button::wheelUp;
        case wheelBit + 1: return MouseClick::Button::wheelDown;
        default: return std::nullopt;
    }
}

}  // namespace doduv
