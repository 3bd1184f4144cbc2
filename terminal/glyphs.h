// Code page 437 as a terminal outside a UTF-8 locale shows it: the VT100 line-drawing
// character or a close ASCII one. In UTF-8, cp437ToUnicode gives every glyph.
#pragma once

#include <cstdint>

#include "base/code_page_437.h"

namespace doduv {

struct NarrowGlyph {
    char acs;    // VT100 alternate-character-set letter, or 0 when the glyph has none
    char ascii;  // what to show without the line-drawing set; never 0
};
NarrowGlyph narrowGlyph(uint8_t cp437);

}  // namespace doduv
