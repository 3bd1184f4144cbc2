// The backend's translation tables: code page 437 to Unicode and to the fallback of a
// non-UTF-8 locale, and the PC attribute to terminal colours for 256, 16, 8 and no colours.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

#include "screen/console.h"
#include "terminal/glyphs.h"
#include "terminal/palette.h"

namespace doduv {
namespace {

TEST(Glyphs, NamedCodesShowTheirGlyph) {
    // Codes below 32 are control characters elsewhere but have pictures here. 0, 32 and 255 all
    // show as a blank.
    const struct {
        uint8_t code;
        char32_t glyph;
    } cases[] = {
        {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},   {13, U'\u266A'},
        {16, U'\u25BA'},  {17, U'\u25C4'},  {24, U'\u2191'},  {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},
        {31, U'\u25BC'},  {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
        {130, U'\u00E9'}, {156, U'\u00A3'}, {158, U'\u20A7'}, {176, U'\u2591'}, {177, U'\u2592'}, {178, U'\u2593'},
        {179, U'\u2502'}, {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {191, U'\u2510'}, {192, U'\u2514'},
        {196, U'\u2500'}, {197, U'\u253C'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {217, U'\u2518'},
        {218, U'\u250C'}, {219, U'\u2588'}, {220, U'\u2584'}, {223, U'\u2580'}, {224, U'\u03B1'}, {225, U'\u00DF'},
        {227, U'\u03C0'}, {236, U'\u221E'}, {241, U'\u00B1'}, {248, U'\u00B0'}, {251, U'\u221A'}, {253, U'\u00B2'},
        {254, U'\u25A0'}, {255, U' '},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode[c.code], c.glyph) << "code " << int(c.code);
}

TEST(Glyphs, EveryCodeIsOneCellWideAndDistinct) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    // wcwidth answers for the current LC_CTYPE, so the widths need a UTF-8 locale. If this call
    // fails, the locale is unchanged and leaving early needs no restoring.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "no C.UTF-8 locale";
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437ToUnicode[size_t(b)];
        EXPECT_EQ(wcwidth(wchar_t(g)), 1) << "code " << b << " would shift the rest of its row";
        // These three share the blank, so they are left out of the check for repeats.
        if (b != 0 && b != 32 && b != 255) {
            EXPECT_TRUE(seen.insert(g).second) << "code " << b << " repeats a glyph";
        }
    }
    // The locale belongs to the whole process, so later tests would otherwise run under this one.
    std::setlocale(LC_CTYPE, old.c_str());
}

TEST(Glyphs, TypedCharactersFindTheirByte) {
    // 0 and 255 are left out because they share their blank with 32, and a typed blank must come
    // back as 32.
    for (int b = 1; b < 255; ++b) {
        if (b < 32 || b == 127) continue;  // typed control keys are keys, not glyphs
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode[size_t(b)]), std::optional<uint8_t>(uint8_t(b))) << "code " << b;
    }
    // The euro sign has no place in code page 437, and the lookup reports that instead of choosing
    // a substitute.
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);
}

// The VT100 line-drawing letter each box, shade and block glyph 176-223 falls back to,
// read off the shapes: a corner for a corner, a tee for a tee, whatever its lines' weight.
constexpr char boxAcs[] =
    "aaaxuuukkuxkjjjk"   // 176-191
    "mvwtqnttmlvwtqnv"   // 192-207
    "vwwmmllnnjl00000";  // 208-223

TEST(Glyphs, FallbackForEveryCode) {
    // The letters a fallback may name in the terminal's alternate character set; find() also
    // accepts them in any order.
    const std::string acsLetters = "+,-.0`afghijklmnopqrstuvwxyz{|}~";
    for (int b = 0; b < 256; ++b) {
        const NarrowGlyph g = narrowGlyph(uint8_t(b));
        SCOPED_TRACE("code " + std::to_string(b));
        // The cast matters where char is signed: a byte above 127 would otherwise compare as a
        // negative number.
        EXPECT_GE(uint8_t(g.ascii), 32);
        EXPECT_LE(uint8_t(g.ascii), 126);
        if (b != 0 && b != 32 && b != 255) {
            EXPECT_NE(g.ascii, ' ') << "an empty cell where a glyph should be";
        }
        // Printable ASCII stands for itself and needs no line-drawing letter; an acs of 0 means
        // there is none.
        if (b >= 32 && b < 127) {
            EXPECT_EQ(g.ascii, char(b));
            EXPECT_EQ(g.acs, 0);
        }
        if (g.acs != 0) {
            EXPECT_NE(acsLetters.find(g.acs), std::string::npos);
        }
        if (b >= 176 && b <= 223) {
            // Code 201, the double upper left corner, has index 201 - 176 = 25, which is place 9
            // of the second row: 'l', the same letter as for the single corner 218.
            const char want = boxAcs[b - 176];
            EXPECT_EQ(g.acs, want);
            // The plain character follows from the letter: '#' for shades and blocks, '|' for a
            // vertical line, '-' for a horizontal one and '+' for corners, tees and crossings.
            // Only the double horizontal line, 205, differs, with '='.
            const char ascii = want == 'a' || want == '0' ? '#'
                               : want == 'x'              ? '|'
                               : want == 'q'              ? (b == 205 ? '=' : '-')
                                                          : '+';
            EXPECT_EQ(g.ascii, ascii);
        }
    }
}

TEST(Glyphs, FallbackOfOtherSymbols) {
    // The two fallbacks are independent. 156 has a line-drawing letter and a plain 'L', while 130
    // has no such letter and loses its accent to become 'e'. 168 has nothing similar and becomes
    // '?'.
    const struct {
        uint8_t code;
        char acs, ascii;
    } cases[] = {
        {4, '`', 'd'},   {7, '~', '*'},   {16, '+', '>'},  {17, ',', '<'},  {24, '-', '^'},  {25, '.', 'v'},
        {26, '+', '>'},  {27, ',', '<'},  {30, '-', '^'},  {31, '.', 'v'},  {127, 0, '^'},   {128, 0, 'C'},
        {130, 0, 'e'},   {142, 0, 'A'},   {153, 0, 'O'},   {154, 0, 'U'},   {156, '}', 'L'}, {164, 0, 'n'},
        {168, 0, '?'},   {174, 0, '<'},   {175, 0, '>'},   {227, '{', 'p'}, {241, 'g', '+'}, {242, 'z', '>'},
        {243, 'y', '<'}, {248, 'f', 'o'}, {249, '~', '.'}, {250, '~', '.'}, {251, 0, 'v'},   {253, 0, '2'},
        {254, '0', '#'},
    };
    for (const auto& c : cases) {
        const NarrowGlyph g = narrowGlyph(c.code);
        EXPECT_EQ(g.acs, c.acs) << "code " << int(c.code);
        EXPECT_EQ(g.ascii, c.ascii) << "code " << int(c.code);
    }
}

TEST(Palette, PcColoursInAnsiOrder) {
    // PC colours count blue as 1 and red as 4, ANSI the other way round, so those two bits swap
    // while green (2) and bright (8) stay. Cyan, 1 + 2 = 3, becomes 4 + 2 = 6, and light red, 8 +
    // 4 = 12, becomes 8 + 1 = 9.
    const int ansiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColor(pc), ansiOf[pc]) << "PC colour " << pc;
}

// The foreground takes the low four bits and the background the next three: white on blue is 15 |
// 1 << 4 = 31. A background above 7 would run into the top bit, which means blink.
constexpr uint8_t pcAttr(int fg, int bg, bool blink = false) { return uint8_t(fg | bg << 4 | (blink ? blinkBit : 0)); }

TEST(Palette, AttributeToTerminalLook) {
    struct Case {
        uint8_t attr;
        int colors;
        TerminalLook look;
    };
    // Names only what differs from a plain look, so most rows stay short. -1 stands for no colour
    // being set, as the rows without colours expect.
    auto look = [](int fg, int bg, bool bold = false, bool blink = false, bool reverse = false, bool hidden = false) {
        TerminalLook l;
        l.fg = fg, l.bg = bg, l.bold = bold, l.blink = blink, l.reverse = reverse, l.hidden = hidden;
        return l;
    };
    // With 8 colours the bright bit turns into bold: yellow, 14 = 8 + 6, becomes ANSI 3 in bold,
    // and dark grey becomes bold black. Without colours the bright bit still gives bold, and black
    // on black must be hidden, since with no colours set the text would otherwise appear.
    const Case cases[] = {
        // 256 and 16 colours: bright foregrounds are colours 8-15
        {pcAttr(white, blue), 256, look(15, 4)},
        {pcAttr(lightGrey, blue), 256, look(7, 4)},
        {pcAttr(yellow, magenta), 256, look(11, 5)},
        {pcAttr(black, lightGrey), 256, look(0, 7)},
        {pcAttr(darkGrey, black), 256, look(8, 0)},
        {pcAttr(lightRed, cyan, true), 256, look(9, 6, false, true)},
        {pcAttr(white, blue), 16, look(15, 4)},
        {pcAttr(brown, red), 16, look(3, 1)},
        {pcAttr(lightMagenta, magenta), 16, look(13, 5)},
        {pcAttr(lightBlue, green, true), 16, look(12, 2, false, true)},
        // 8 colours: bright is bold
        {pcAttr(white, blue), 8, look(7, 4, true)},
        {pcAttr(lightGrey, blue), 8, look(7, 4)},
        {pcAttr(darkGrey, black), 8, look(0, 0, true)},
        {pcAttr(yellow, magenta), 8, look(3, 5, true)},
        {pcAttr(lightCyan, red, true), 8, look(6, 1, true, true)},
        {pcAttr(blue, brown), 8, look(4, 3)},
        // no colours: what a monochrome adapter shows
        {pcAttr(lightGrey, black), 0, look(-1, -1)},
        {pcAttr(white, black), 0, look(-1, -1, true)},
        // Only light grey backgrounds reverse, so a bar stands out from the window under it.
        {pcAttr(lightGrey, blue), 0, look(-1, -1)},
        {pcAttr(white, blue), 0, look(-1, -1, true)},
        {pcAttr(black, magenta), 0, look(-1, -1)},
        {pcAttr(black, lightGrey), 0, look(-1, -1, false, false, true)},
        {pcAttr(white, lightGrey), 0, look(-1, -1, true, false, true)},
        {pcAttr(darkGrey, black), 0, look(-1, -1, true)},
        {pcAttr(lightGrey, black, true), 0, look(-1, -1, false, true)},
        {pcAttr(black, black), 0, look(-1, -1, false, false, false, true)},
    };
    for (const auto& c : cases) {
        const TerminalLook got = terminalLook(c.attr, c.colors);
        // The attribute and the flags are written out so that a failing row can be read at once.
        // The cast to int is needed because a uint8_t would print as a character.
        EXPECT_EQ(got, c.look) << "attribute " << int(c.attr) << " on " << c.colors << " colours: fg " << got.fg
                               << " bg " << got.bg << " bold " << got.bold << " blink " << got.blink << " reverse "
                               << got.reverse << " hidden " << got.hidden;
    }
}

}  // namespace
}  // namespace doduv
