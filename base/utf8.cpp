/*
 * Decodes UTF-8 with a small state machine fed one byte at a time, and encodes by the size of the
 * value. The whole-string decoder runs a fresh Utf8Decoder over its input, so both ways of reading
 * accept the same sequences.
 */
#include "base/utf8.h"

namespace doduv {

Utf8Step Utf8Decoder::feed(uint8_t b) {
    bool dropped = false;
    if (left_ > 0) {
        if ((b & 0xC0) == 0x80) {
            value_ = (value_ << 6) | (b & 0x3Fu);
            --left_;
            // As soon as the top bits are known, the range the rest can reach.
            const int shift = 6 * left_;
            // The missing bytes fill only the low bits, so low and high bound what the character
            // can still become. After ED A0, value_ is 0x360 with one byte left: low is 0xD800 and
            // high 0xD83F, all surrogates, so it is refused at once.
            const char32_t low = value_ << shift, high = low | ((char32_t(1) << shift) - 1);
            if (high < least_ || (low >= 0xD800 && high <= 0xDFFF) || low > 0x10FFFF) {
                left_ = 0;
                return {Utf8Step::Kind::invalid};
            }
            if (left_ > 0) return {Utf8Step::Kind::partial};
            return {Utf8Step::Kind::character, value_};
        }
        // The character begun is given up, but this byte is still judged below as a possible
        // start.
        left_ = 0;
        dropped = true;
    }
    if (b < 0x80) return {Utf8Step::Kind::character, char32_t(b), dropped};
    if (b >= 0xC2 && b <= 0xDF) left_ = 1, value_ = b & 0x1Fu, least_ = 0x80;
    if (b >= 0xE0 && b <= 0xEF) left_ = 2, value_ = b & 0x0Fu, least_ = 0x800;
    if (b >= 0xF0 && b <= 0xF4) left_ = 3, value_ = b & 0x07u, least_ = 0x10000;
    // A continuation byte alone, C0, C1 and F5-FF never start one.
    return {left_ > 0 ? Utf8Step::Kind::partial : Utf8Step::Kind::invalid, 0, dropped};
}

std::optional<char32_t> decodeUtf8(std::string_view s, size_t& length) {
    length = 0;
    Utf8Decoder decoder;
    for (size_t i = 0; i < s.size(); ++i) {
        const Utf8Step step = decoder.feed(uint8_t(s[i]));
        // droppedBefore fails even with a character in hand: in C3 41 the A is whole, but s does
        // not start with it.
        if (step.droppedBefore || step.kind == Utf8Step::Kind::invalid) return std::nullopt;
        if (step.kind == Utf8Step::Kind::character) {
            length = i + 1;
            return step.character;
        }
    }
    return std::nullopt;
}

size_t encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6)), out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12)), out[1] = char(0x80 | ((c >> 6) & 0x3F)), out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18)), out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F)), out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

std::string utf8Of(char32_t c) {
    char bytes[4];
    return std::string(bytes, encodeUtf8(c, bytes));
}

}  // namespace doduv
