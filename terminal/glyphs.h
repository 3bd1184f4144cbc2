// Code page 437 as the terminal shows it: the Unicode glyph of every byte, and for
// terminals outside a UTF-8 locale the VT100 line-drawing character or a close ASCII one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace doduv {

extern const std::array<char32_t, 256> cp437ToUnicode;

struct NarrowGlyph {
    char acs;    // VT100 alternate-character-set letter, or 0 when the glyph has none
    char ascii;  // what to show without the line-drawing set; never 0
};
NarrowGlyph narrowGlyph(uint8_t cp437);

// The CP437 byte of a typed character, if it has one.
std::optional<uint8_t> unicodeToCp437(char32_t c);

}  // namespace doduv
