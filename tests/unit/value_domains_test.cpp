// The editors' domains: screen and extension colours, the two character cycles, the
// colour names, and extension texts as the edit field takes them and the editor stores them.
#include "settings/value_domains.h"

#include <gtest/gtest.h>

#include <map>

#include "screen/line_field.h"
#include "settings/setting_fields.h"

namespace doduv::test {
namespace {

TEST(ValueDomains, ColorsAndCycles) {
    for (int c = -1; c <= 33; ++c) {
        EXPECT_EQ(isScreenColor(int16_t(c)), c >= 1 && c <= 15) << c;
        EXPECT_EQ(isExtColor(int16_t(c)), (c >= 1 && c <= 15) || (c >= 17 && c <= 31)) << c;
    }
    EXPECT_FALSE(isExtColor(-15));
    const SettingRow& sortKey = *findSettingField("sortKey")->row;
    const SettingRow& dirFormat = *findSettingField("dirFormat")->row;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        EXPECT_EQ(isChoice(sortKey, uint8_t(b)), c == 'N' || c == 'E' || c == 'S' || c == 'D' || c == 'O') << b;
        EXPECT_EQ(isChoice(dirFormat, uint8_t(b)), c == '1' || c == '2' || c == '3' || c == '6') << b;
    }
}

TEST(ValueDomains, ColorNamesInAnyCase) {
    // Light and dark grey are known in both spellings, but grey alone, names with a blank and
    // numbers are not. Black is found here as 0 although isScreenColor refuses 0, so finding a
    // name does not prove that the colour may be set.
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
        // The result is an optional: for black it holds 0 and still counts as found, so a miss has
        // to be an empty optional and not a zero.
        if (c.color < 0)
            EXPECT_FALSE(got) << c.name;
        else
            EXPECT_EQ(got, std::optional<int16_t>(int16_t(c.color))) << c.name;
    }
}

TEST(IsValidExtension, ExactlyTheseAreRefused) {
    // One to three blanks are refused, yet four or five pass here, whereas checkStoredExtension
    // refuses five. The cancel mark is compared whole: its bytes followed by one more blank are
    // accepted.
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

// Every byte the field stores in a terminal once upper-cased: all but Backspace, LF (Ctrl-J,
// which a terminal's field takes for Enter), Enter, Ctrl-Z, Escape and a-z. Each of those,
// alone or after a letter, is refused naming its number and what the field does with it.
TEST(ValueDomains, BytesTheEditFieldTakes) {
    const std::map<int, std::string> refused = {
        {8, "holds byte 8 (Backspace), which erases in the edit field"},
        {10, "holds byte 10 (LF, Ctrl-J), which acts as Enter in the edit field"},
        {13, "holds byte 13 (CR, Enter), which ends the edit field"},
        {26, "holds byte 26 (Ctrl-Z), which the edit field ignores, as VX's reading of the file stops there"},
        {27, "holds byte 27 (Escape), which cancels the edit field"},
    };
    for (int b = 0; b < 256; ++b) {
        const bool lower = b >= 'a' && b <= 'z';
        EXPECT_EQ(isExtensionByte(uint8_t(b)), !refused.contains(b) && !lower) << b;
        const std::string stored = std::string("A") + char(b) + "   ";
        std::string reason;
        if (refused.contains(b)) reason = refused.at(b);
        if (lower)
            reason = "holds byte " + std::to_string(b) + " (" + char(b) +
                     "), a small letter, which the edit field stores as a capital";
        EXPECT_EQ(checkStoredExtension(stored).reason(), reason) << b;
        EXPECT_EQ(storeTypedExtension(std::string("A") + char(b)).reason(), lower ? "" : reason) << b;
    }
}

TEST(ValueDomains, TypedExtensionsAsTheEditorStoresThem) {
    const struct {
        std::string keys;
        std::string stored;  // empty: refused for the reason
        std::string reason;
    } cases[] = {
        {"exe", "EXE  ", ""},
        {"c", "C    ", ""},
        {" a", " A   ", ""},
        {"a b", "A B  ", ""},
        {"\x82", "\x82    ", ""},
        {"\xC4\xB3", "\xC4\xB3   ", ""},
        {"\"\\=", "\"\\=  ", ""},
        // An arrow key's two bytes, Tab, a bell, DEL and 255: stored as typed.
        {std::string("\0H", 2), std::string("\0H   ", 5), ""},
        {std::string("A\0", 2), std::string("A\0   ", 5), ""},
        {"A\t", "A\t   ", ""},
        {"\a\v", "\a\v   ", ""},
        {"\x7F\xFF", "\x7F\xFF   ", ""},
        {"", "", "is empty"},
        {"abcd", "", "is longer than the 3 characters the edit field takes"},
        {"   ", "", "is only blanks"},
        {" ", "", "is only blanks"},
        {cancelMark, "", "is the edit field's cancel mark"},
        // The first byte the field does not store is the one named.
        {"\nA\r", "", "holds byte 10 (LF, Ctrl-J), which acts as Enter in the edit field"},
        {"A\r\n", "", "holds byte 13 (CR, Enter), which ends the edit field"},
    };
    for (const auto& c : cases) {
        const Checked<std::string> typed = storeTypedExtension(c.keys);
        EXPECT_EQ(typed.reason(), c.reason) << '"' << c.keys << '"';
        if (!typed) continue;
        EXPECT_EQ(*typed, c.stored) << '"' << c.keys << '"';
        EXPECT_EQ(storedExtension(c.keys), c.stored) << '"' << c.keys << '"';
        EXPECT_TRUE(checkStoredExtension(c.stored)) << '"' << c.stored << '"';
    }
}

TEST(ValueDomains, StoredExtensions) {
    const struct {
        std::string text;
        std::string reason;  // empty: stored as an edit leaves it
    } cases[] = {
        {"EXE  ", ""},
        {" A   ", ""},
        {"\xFE\x80\xC4  ", ""},
        {std::string("A\0   ", 5), ""},
        {std::string("\0P\0  ", 5), ""},
        {"EXE", "has 3 characters, not 5"},
        {"EXE   ", "has 6 characters, not 5"},
        {"", "has 0 characters, not 5"},
        {"exe  ", "holds byte 101 (e), a small letter, which the edit field stores as a capital"},
        {"A\x1A   ", "holds byte 26 (Ctrl-Z), which the edit field ignores, as VX's reading of the file stops there"},
        // As a hand-made line with a lone LF in it reads: the LF is named before the length.
        {"A\nB", "holds byte 10 (LF, Ctrl-J), which acts as Enter in the edit field"},
        {"ABCD ", "does not end in the blanks the editor adds to 3 typed characters"},
        {"<DIR>", "does not end in the blanks the editor adds to 3 typed characters"},
        {"     ", "is only blanks"},
        {"\xC4\xB3\xC4  ", "is the edit field's cancel mark"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkStoredExtension(c.text).reason(), c.reason) << '"' << c.text << '"';
}

}  // namespace
}  // namespace doduv::test
