// Reading and writing UTF-8, strictly: no overlong form, surrogate or value past U+10FFFF,
// so that no byte sequence stands for a character in two ways. The one decoder and the one
// encoder of the program: the key decoder reads its bytes through Utf8Decoder one at a
// time, the reports and the values --set takes read whole strings, the writer and the tests
// encode glyphs with encodeUtf8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doduv {

// What one more byte makes of the character being read.
struct Utf8Step {
    enum class Kind : uint8_t { partial, character, invalid };
    Kind kind;
    char32_t character = 0;      // for Kind::character
    bool droppedBefore = false;  // the bytes of a character begun before this one were no character
};

// Bytes in, characters out, one byte at a time. A byte that cannot continue the character
// begun drops it and is read afresh; a byte that shows the character cannot be well formed
// (E0 80, ED A0, F0 80, F4 90: known as soon as the second byte comes) is dropped with it.
class Utf8Decoder {
   public:
    Utf8Step feed(uint8_t b);
    void reset() { left_ = 0; }
    bool midCharacter() const { return left_ > 0; }

   private:
    int left_ = 0;  // continuation bytes still to come
    char32_t value_ = 0, least_ = 0;
};

// The character at the start of s and, in length, how many bytes it takes; nullopt (and
// length 0) where s does not start with a whole, well-formed one.
std::optional<char32_t> decodeUtf8(std::string_view s, size_t& length);

// c's bytes into out (room for four), and how many; c must be a Unicode scalar value.
size_t encodeUtf8(char32_t c, char* out);
std::string utf8Of(char32_t c);

}  // namespace doduv
