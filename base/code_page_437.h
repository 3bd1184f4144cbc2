// Code page 437, the PC's character set: the Unicode character each byte shows as, and
// back. Screen cells and the settings file's texts are bytes of this code page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace doduv {

extern const std::array<char32_t, 256> cp437ToUnicode;

// The byte of a Unicode character, if code page 437 has it.
std::optional<uint8_t> unicodeToCp437(char32_t c);

}  // namespace doduv
