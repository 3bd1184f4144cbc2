// The PC keyboard as the key loops see it: one byte per plain key, and for an
// extended key a 0 followed by its scan code, which then acts like a plain key.
// The one place these numbers are written down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doduv {

// Scan codes of the extended keys, the second byte after the 0.
namespace scan {
constexpr uint8_t f1 = 59, f10 = 68, home = 71, up = 72, pgUp = 73, left = 75, right = 77, end = 79, down = 80,
                  pgDn = 81, ins = 82, del = 83;

// With Alt held the BIOS gives 0 and a code, each key's one more than the key before it
// along a row: a letter's own scan code, and for the digits 120 on (not their scan codes,
// 2 to 11, which the BIOS keeps for other keys).
struct KeyRow {
    std::string_view keys;
    uint8_t first;
};
inline constexpr KeyRow keyRows[] = {{"1234567890", 120}, {"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
}  // namespace scan

// The code Alt gives with the key that types the letter (either case) or digit, or 0 for
// any other character: Alt-Q 16, Alt-X 45, Alt-1 120.
constexpr uint8_t altScanCode(char c) {
    const char key = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    for (const scan::KeyRow& row : scan::keyRows)
        if (const size_t at = row.keys.find(key); at != std::string_view::npos) return uint8_t(row.first + at);
    return 0;
}

constexpr uint8_t extendedKeyLead = 0;
constexpr uint8_t ctrlBreak = 3;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEscape = 27;
constexpr uint8_t keyBackspace = 8;

// The key groups, on a byte already through upperCase: an arrow's scan code, or the
// keypad digit that stands for it.
constexpr bool keyUp(uint8_t b) { return b == scan::up || b == '8'; }
constexpr bool keyDown(uint8_t b) { return b == scan::down || b == '2'; }
constexpr bool keyLeft(uint8_t b) { return b == scan::left || b == '4'; }
constexpr bool keyRight(uint8_t b) { return b == scan::right || b == '6'; }
constexpr bool keyHelp(uint8_t b) { return b == scan::f1; }

// The two bytes an extended key delivers.
inline std::string extendedKey(uint8_t scanCode) { return std::string{char(extendedKeyLead), char(scanCode)}; }

}  // namespace doduv
