// The one UTF-8 decoder and encoder: every scalar value round trips, and no ill-formed
// sequence reads as a character, whole or one byte at a time.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doduv {
namespace {

TEST(Utf8, EveryScalarValueRoundTripsInItsShortestForm) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string bytes = utf8Of(c);
        ASSERT_EQ(bytes.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u) << std::hex << uint32_t(c);
        size_t length = 0;
        ASSERT_EQ(decodeUtf8(bytes + "x", length), std::optional<char32_t>(c)) << std::hex << uint32_t(c);
        ASSERT_EQ(length, bytes.size());
    }
}

// Each sequence fed byte by byte: the characters that come out, and whether the whole
// string starts with a well-formed character.
TEST(Utf8, IllFormedSequencesGiveNoCharacter) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> fed;  // characters the incremental decoder gives
        bool starts;                // decodeUtf8 finds a character at the start
    } cases[] = {
        {"two bytes", "\xC3\xA9", {0xE9}, true},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"overlong slash", "\xC0\xAF", {}, false},
        {"overlong three-byte, given up at its second byte", "\xE0\x80\x80", {}, false},
        {"surrogate", "\xED\xA0\x80", {}, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {}, false},
        {"F5 never starts one", "\xF5\x80", {}, false},
        {"a lone continuation byte", "\x80", {}, false},
        {"cut short by ASCII, which is read afresh",
         "\xE2\x96"
         "A",
         {'A'},
         false},
        {"cut short by another lead", "\xC3\xC3\xA9", {0xE9}, false},
        {"cut short by the end", "\xE2\x96", {}, false},
    };
    for (const auto& c : cases) {
        Utf8Decoder decoder;
        std::vector<uint32_t> got;
        for (char b : c.bytes) {
            const Utf8Step step = decoder.feed(uint8_t(b));
            if (step.kind == Utf8Step::Kind::character) got.push_back(uint32_t(step.character));
        }
        EXPECT_EQ(got, c.fed) << c.what;
        size_t length = 99;
        EXPECT_EQ(decodeUtf8(c.bytes, length).has_value(), c.starts) << c.what;
        if (!c.starts) {
            EXPECT_EQ(length, 0u) << c.what;
        }
    }
}

}  // namespace
}  // namespace doduv
