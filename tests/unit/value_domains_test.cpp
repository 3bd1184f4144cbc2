// The editors' domains: screen and extension colours, the two character cycles, the
// colour names, and extension texts as the edit field takes them and the editor stores them.
#include "settings/value_domains.h"

#include <gtest/gtest.h>

#include "screen/line_field.h"

namespace doduv::test {
namespace {

TEST(ValueDomains, ColorsAndCycles) {
    for (int c = -1; c <= 33; ++c) {
        EXPECT_EQ(isScreenColor(int16_t(c)), c >= 1 && c <= 15) << c;
        EXPECT_EQ(isExtColor(int16_t(c)), (c >= 1 && c <= 15) || (c >= 17 && c <= 31)) << c;
    }
    EXPECT_FALSE(isExtColor(-15));
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        EXPECT_EQ(isSortKey(uint8_t(b)), c == 'N' || c == 'E' || c == 'S' || c == 'D' || c == 'O') << b;
        EXPECT_EQ(isDirFormat(uint8_t(b)), c == '1' || c == '2' || c == '3' || c == '6') << b;
    }
}

TEST(ValueDomains, ColorNamesInAnyCase) {
    const struct {
        std::string_view name;
        int color;  // -1: no colour
    } cases[] = {
        {"black", 0},       {"Blue", 1},       {"GREEN", 2},       {"cyan", 3},
        {"red", 4},         {"magenta", 5},    {"brown", 6},       {"lightgrey", 7},
        {"LightGray", 7},   {"darkgrey", 8},   {"darkgray", 8},    {"lightblue", 9},
        {"LIGHTGREEN", 10}, {"lightcyan", 11}, {"lightred", 12},   {"lightMagenta", 13},
        {"yellow", 14},     {"white", 15},     {"light blue", -1}, {"grey", -1},
        {"", -1},           {"blink-red", -1}, {"9", -1},
    };
    for (const auto& c : cases) {
        const auto got = colorByName(c.name);
        if (c.color < 0)
            EXPECT_FALSE(got) << c.name;
        else
            EXPECT_EQ(got, std::optional<int16_t>(int16_t(c.color))) << c.name;
    }
}

TEST(IsValidExtension, ExactlyTheseAreRefused) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", false},     {" ", false},  {"  ", false}, {"   ", false}, {cancelMark, false}, {"    ", true},
        {"     ", true}, {"EXE", true}, {" A", true},  {"A  ", true},  {"\xC4\xB3", true},  {"\xC4\xB3\xC4 ", true},
        {"<DIR>", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidExtension(c.text), c.valid) << '"' << c.text << '"';
}

TEST(ValueDomains, BytesTheEditFieldTakes) {
    const struct {
        int byte;
        bool takes;
    } cases[] = {
        {' ', true},  {'!', true}, {'A', true}, {'Z', true}, {'`', true}, {'{', true},  {'~', true}, {'a', false},
        {'z', false}, {0, false},  {7, false},  {9, false},  {13, false}, {26, false},  {31, false}, {127, false},
        {128, true},  {130, true}, {179, true}, {196, true}, {254, true}, {255, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExtensionByte(uint8_t(c.byte)), c.takes) << c.byte;
    // 95 printable ASCII less 26 lower-case letters, and every glyph from 128 to 254.
    int taken = 0;
    for (int b = 0; b < 256; ++b) taken += isExtensionByte(uint8_t(b));
    EXPECT_EQ(taken, 69 + 127);
}

TEST(ValueDomains, TypedExtensionsAsTheEditorStoresThem) {
    const struct {
        std::string keys;
        ExtensionFault fault;
        std::string stored;  // when there is no fault
    } cases[] = {
        {"exe", ExtensionFault::none, "EXE  "},
        {"c", ExtensionFault::none, "C    "},
        {" a", ExtensionFault::none, " A   "},
        {"a b", ExtensionFault::none, "A B  "},
        {"\x82", ExtensionFault::none, "\x82    "},
        {"\xC4\xB3", ExtensionFault::none, "\xC4\xB3   "},
        {"\"\\=", ExtensionFault::none, "\"\\=  "},
        {"", ExtensionFault::empty, ""},
        {"abcd", ExtensionFault::tooLong, ""},
        {"   ", ExtensionFault::onlyBlanks, ""},
        {" ", ExtensionFault::onlyBlanks, ""},
        {cancelMark, ExtensionFault::cancelled, ""},
        {std::string("A\0", 2), ExtensionFault::untypeable, ""},
        {"A\t", ExtensionFault::untypeable, ""},
        {"\x7F", ExtensionFault::untypeable, ""},
        {"\xFF", ExtensionFault::untypeable, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typedExtensionFault(c.keys), c.fault) << '"' << c.keys << '"';
        if (c.fault != ExtensionFault::none) continue;
        EXPECT_EQ(storedExtension(c.keys), c.stored) << '"' << c.keys << '"';
        EXPECT_EQ(storedExtensionFault(c.stored), ExtensionFault::none) << '"' << c.stored << '"';
    }
}

TEST(ValueDomains, StoredExtensions) {
    const struct {
        std::string text;
        bool stored;
    } cases[] = {
        {"EXE  ", true},
        {" A   ", true},
        {"\xFE\x80\xC4  ", true},
        {"EXE", false},
        {"EXE   ", false},
        {"exe  ", false},
        {"ABCD ", false},
        {"<DIR>", false},
        {"     ", false},
        {"\xC4\xB3\xC4  ", false},
        {std::string("A\0   ", 5), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedExtensionFault(c.text) == ExtensionFault::none, c.stored) << '"' << c.text << '"';
}

}  // namespace
}  // namespace doduv::test
