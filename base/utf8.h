// Reading UTF-8 strictly: no overlong form, surrogate or value past U+10FFFF, so that
// no byte sequence stands for a character in two ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace doduv {

// The character at the start of s and, in length, how many bytes it takes; nullopt (and
// length 0) where s does not start with a whole, well-formed one.
std::optional<char32_t> decodeUtf8(std::string_view s, size_t& length);

}  // namespace doduv
