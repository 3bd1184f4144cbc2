// The key decoder as a pure function: terminal byte sequences and ncurses key codes in,
// PC key bytes out, for the xterm, VT220, Linux-console and PuTTY encodings.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <string>
#include <string_view>

#include "terminal/glyphs.h"

namespace doduv {
namespace {

std::string ext(uint8_t scan) { return std::string{'\0', char(scan)}; }

// Feeds the characters one by one, then lets the escape delay run out.
std::string decodeTyped(std::u32string_view in) {
    KeyDecoder d;
    std::string out;
    for (char32_t c : in) out += d.feedChar(c);
    return out + d.flushEscape();
}

struct SequenceCase {
    const char* what;
    std::u32string input;
    std::string keys;
};

TEST(KeyDecoder, TerminalSequencesGivePcKeys) {
    const SequenceCase cases[] = {
        // xterm, normal and application cursor mode
        {"xterm up", U"\x1b[A", ext(72)},
        {"xterm down", U"\x1b[B", ext(80)},
        {"xterm right", U"\x1b[C", ext(77)},
        {"xterm left", U"\x1b[D", ext(75)},
        {"xterm home", U"\x1b[H", ext(71)},
        {"xterm end", U"\x1b[F", ext(79)},
        {"SS3 up", U"\x1bOA", ext(72)},
        {"SS3 down", U"\x1bOB", ext(80)},
        {"SS3 right", U"\x1bOC", ext(77)},
        {"SS3 left", U"\x1bOD", ext(75)},
        {"SS3 home", U"\x1bOH", ext(71)},
        {"SS3 end", U"\x1bOF", ext(79)},
        {"xterm F1", U"\x1bOP", ext(59)},
        {"xterm F2", U"\x1bOQ", ext(60)},
        {"xterm F3", U"\x1bOR", ext(61)},
        {"xterm F4", U"\x1bOS", ext(62)},
        {"F5", U"\x1b[15~", ext(63)},
        {"F6", U"\x1b[17~", ext(64)},
        {"F7", U"\x1b[18~", ext(65)},
        {"F8", U"\x1b[19~", ext(66)},
        {"F9", U"\x1b[20~", ext(67)},
        {"F10", U"\x1b[21~", ext(68)},
        // VT220 editing keys, also PuTTY's and the Linux console's
        {"VT220 home", U"\x1b[1~", ext(71)},
        {"VT220 insert", U"\x1b[2~", ext(82)},
        {"VT220 delete", U"\x1b[3~", ext(83)},
        {"VT220 end", U"\x1b[4~", ext(79)},
        {"VT220 page up", U"\x1b[5~", ext(73)},
        {"VT220 page down", U"\x1b[6~", ext(81)},
        {"rxvt home", U"\x1b[7~", ext(71)},
        {"rxvt end", U"\x1b[8~", ext(79)},
        // PuTTY's default function keys
        {"PuTTY F1", U"\x1b[11~", ext(59)},
        {"PuTTY F2", U"\x1b[12~", ext(60)},
        {"PuTTY F3", U"\x1b[13~", ext(61)},
        {"PuTTY F4", U"\x1b[14~", ext(62)},
        // the Linux console's F1-F5
        {"Linux F1", U"\x1b[[A", ext(59)},
        {"Linux F3", U"\x1b[[C", ext(61)},
        {"Linux F5", U"\x1b[[E", ext(63)},
        // modifiers are dropped
        {"ctrl up", U"\x1b[1;5A", ext(72)},
        {"shift delete", U"\x1b[3;2~", ext(83)},
        {"SS3 with modifier", U"\x1bO5B", ext(80)},
        // the keypad in application mode
        {"keypad 0", U"\x1bOp", "0"},
        {"keypad 2", U"\x1bOr", "2"},
        {"keypad 8", U"\x1bOx", "8"},
        {"keypad 9", U"\x1bOy", "9"},
        {"keypad enter", U"\x1bOM", "\r"},
        {"keypad plus", U"\x1bOk", "+"},
        {"keypad minus", U"\x1bOm", "-"},
        {"keypad times", U"\x1bOj", "*"},
        {"keypad divide", U"\x1bOo", "/"},
        {"keypad point", U"\x1bOn", "."},
        {"keypad centre", U"\x1b[G", "5"},
        // Escape alone, Escape then a key, and runs of keys
        {"lone Escape", U"\x1b", "\x1b"},
        {"two Escapes", U"\x1b\x1b", "\x1b\x1b"},
        {"Escape then x", U"\x1bx", "\x1bx"},
        {"Escape then O, cut short", U"\x1bO", "\x1bO"},
        {"Escape then [, cut short", U"\x1b[", "\x1b["},
        {"Escape then digits, cut short", U"\x1b[1", "\x1b[1"},
        {"Escape then a non-ASCII key", U"\x1b\u00e9", std::string("\x1b\x82")},
        {"Escape then Enter", U"\x1b\r", "\x1b\r"},
        {"two arrows", U"\x1b[A\x1b[B", ext(72) + ext(80)},
        {"arrow then letter", U"\x1bOBq", ext(80) + "q"},
        // sequences with no PC key are swallowed whole
        {"F12", U"\x1b[24~", ""},
        {"back tab", U"\x1b[Z", ""},
        {"device report", U"\x1b[?1;2c", ""},
        {"private tilde", U"\x1b[?5~", ""},
        {"SS3 unknown", U"\x1bOZ", ""},
        {"Linux unknown", U"\x1b[[Z", ""},
        {"unknown then key", U"\x1b[24~a", "a"},
        {"huge number", U"\x1b[99999999999999~", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTyped(c.input), c.keys) << c.what;
}

TEST(KeyDecoder, PlainCharacters) {
    const SequenceCase cases[] = {
        {"CR", U"\r", "\r"},
        {"LF", U"\n", "\r"},
        {"DEL", U"\x7f", "\b"},
        {"BS", U"\b", "\b"},
        {"tab", U"\t", "\t"},
        {"Ctrl-C", U"\x03", "\x03"},
        {"Ctrl-Z", U"\x1a", "\x1a"},
        {"Ctrl-@ is extended 3", std::u32string(1, U'\0'), ext(3)},
        {"letters", U"qQ8", "qQ8"},
        {"e acute", U"\u00e9", "\x82"},
        {"shade", U"\u2592", "\xb1"},
        {"pound", U"\u00a3", "\x9c"},
        {"euro has no byte", U"\u20ac", ""},
        {"C1 control", U"\u0085", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTyped(c.input), c.keys) << c.what;
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
    KeyDecoder d;
    EXPECT_EQ(d.feedChar(0x1b), "");
    EXPECT_TRUE(d.escapeAlone());
    EXPECT_EQ(d.feedChar('['), "");
    EXPECT_TRUE(d.waitingAfterEscape());
    EXPECT_FALSE(d.escapeAlone());
    EXPECT_EQ(d.feedChar('1'), "");
    EXPECT_EQ(d.feedChar('1'), "");
    EXPECT_EQ(d.feedChar('~'), ext(59));
    EXPECT_FALSE(d.waitingAfterEscape());
    EXPECT_EQ(d.flushEscape(), "");
}

TEST(KeyDecoder, EndlessSequenceIsGivenUp) {
    KeyDecoder d;
    std::string out = d.feedChar(0x1b);
    out += d.feedChar('[');
    for (int i = 0; i < 100; ++i) out += d.feedChar('1');
    EXPECT_FALSE(d.waitingAfterEscape());
    EXPECT_EQ(out.substr(0, 2), "\x1b[") << "the Escape is a key of its own";
}

struct CursesCase {
    const char* what;
    int code;
    const char* name;
    std::string keys;
};

TEST(KeyDecoder, CursesKeyCodes) {
    using namespace cursesKey;
    const CursesCase cases[] = {
        {"up", up, "KEY_UP", ext(72)},
        {"down", down, "KEY_DOWN", ext(80)},
        {"left", left, "KEY_LEFT", ext(75)},
        {"right", right, "KEY_RIGHT", ext(77)},
        {"home", home, "KEY_HOME", ext(71)},
        {"end", end, "KEY_END", ext(79)},
        {"page up", pPage, "KEY_PPAGE", ext(73)},
        {"page down", nPage, "KEY_NPAGE", ext(81)},
        {"insert", ic, "KEY_IC", ext(82)},
        {"delete", dc, "KEY_DC", ext(83)},
        {"backspace", backspace, "KEY_BACKSPACE", "\b"},
        {"keypad enter", enter, "KEY_ENTER", "\r"},
        {"F1", f0 + 1, "KEY_F(1)", ext(59)},
        {"F5", f0 + 5, "KEY_F(5)", ext(63)},
        {"F10", f0 + 10, "KEY_F(10)", ext(68)},
        {"F11 has no key", f0 + 11, "KEY_F(11)", ""},
        {"shift F1 has no key", f0 + 13, "KEY_F(13)", ""},
        // the keypad in application mode, as labelled
        {"keypad 7", a1, "KEY_A1", "7"},
        {"keypad 9", a3, "KEY_A3", "9"},
        {"keypad 5", b2, "KEY_B2", "5"},
        {"keypad 1", c1, "KEY_C1", "1"},
        {"keypad 3", c3, "KEY_C3", "3"},
        {"keypad 8", 0x230, "ka2", "8"},
        {"keypad 4", 0x231, "kb1", "4"},
        {"keypad 6", 0x232, "kb3", "6"},
        {"keypad 2", 0x233, "kc2", "2"},
        {"keypad 0", 0x234, "kpZRO", "0"},
        {"keypad point", 0x235, "kpDOT", "."},
        {"keypad plus", 0x236, "kpADD", "+"},
        {"keypad minus", 0x237, "kpSUB", "-"},
        {"keypad times", 0x238, "kpMUL", "*"},
        {"keypad divide", 0x239, "kpDIV", "/"},
        {"shift up", sr, "KEY_SR", ext(72)},
        {"shift down", sf, "KEY_SF", ext(80)},
        {"shift left", sLeft, "KEY_SLEFT", ext(75)},
        {"shift right", sRight, "KEY_SRIGHT", ext(77)},
        {"shift home", sHome, "KEY_SHOME", ext(71)},
        {"shift end", sEnd, "KEY_SEND", ext(79)},
        {"shift page up", sPrevious, "KEY_SPREVIOUS", ext(73)},
        {"shift page down", sNext, "KEY_SNEXT", ext(81)},
        {"shift insert", sIc, "KEY_SIC", ext(82)},
        {"shift delete", sDc, "KEY_SDC", ext(83)},
        {"mouse", 0631, "KEY_MOUSE", ""},
        {"back tab", 0541, "KEY_BTAB", ""},
        // beyond ncurses' named codes, known only by the terminfo name
        {"ctrl up", 0x220, "kUP5", ext(72)},
        {"alt down", 0x221, "kDN3", ext(80)},
        {"ctrl right", 0x222, "kRIT5", ext(77)},
        {"shift ctrl left", 0x223, "kLFT6", ext(75)},
        {"ctrl home", 0x224, "kHOM5", ext(71)},
        {"ctrl end", 0x225, "kEND5", ext(79)},
        {"ctrl page up", 0x226, "kPRV5", ext(73)},
        {"ctrl page down", 0x227, "kNXT5", ext(81)},
        {"alt delete", 0x228, "kDC3", ext(83)},
        {"alt insert", 0x229, "kIC3", ext(82)},
        {"focus in", 0x22a, "kxIN", ""},
        {"no modifier digit", 0x22b, "kUP", ""},
        {"modifier out of range", 0x22c, "kUP9", ""},
        {"nameless", 0x22d, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeCursesKey(c.code, c.name), c.keys) << c.what;
        KeyDecoder d;
        EXPECT_EQ(d.feedCursesKey(c.code, c.name), c.keys) << c.what;
    }
}

TEST(KeyDecoder, EscapeThenACursesKey) {
    KeyDecoder d;
    EXPECT_EQ(d.feedChar(0x1b), "");
    EXPECT_EQ(d.feedCursesKey(cursesKey::up, "KEY_UP"), "\x1b" + ext(72));
    EXPECT_FALSE(d.waitingAfterEscape());
}

// Bytes as the terminal sends them, then the escape delay runs out.
std::string decodeBytes(std::string_view in, TextEncoding encoding = TextEncoding::utf8) {
    KeyDecoder d(encoding);
    std::string out;
    for (char b : in) out += d.feedByte(uint8_t(b));
    return out + d.flushEscape();
}

// Whatever does not make a character is dropped, and the key right after it still acts:
// no stray byte may swallow the next key, and no run of several bytes may make an ASCII one.
TEST(KeyDecoder, BytesThatMakeNoCharacterAreDroppedAndTheNextKeyActs) {
    const struct {
        const char* what;
        std::string bytes, keys;
    } cases[] = {
        {"0xFF",
         "\xff"
         "q",
         "q"},
        {"Latin-1 e acute",
         "\xe9"
         "q",
         "q"},
        {"lone lead byte, then Escape", "\xc3\x1b", "\x1b"},
        {"lone lead byte, then an arrow", "\xc3\x1b[B", ext(80)},
        {"three-byte lead cut short by a letter", "\xe2\x96q", "q"},
        {"four-byte lead cut short by Enter", "\xf0\x9f\x98\r", "\r"},
        {"continuation byte alone", "\x80\xbfq", "q"},
        {"overlong slash", "\xc0\xaf", ""},
        {"overlong Q in two bytes", "\xc1\x91", ""},
        {"overlong Q in three bytes", "\xe0\x81\x91", ""},
        {"overlong Q in four bytes", "\xf0\x80\x81\x91", ""},
        {"surrogate", "\xed\xa0\x80q", "q"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80q", "q"},
        {"F5 lead", "\xf5\x80\x80\x80q", "q"},
        {"valid UTF-8 between strays", "\xff\xc3\xa9\xff", "\x82"},
        {"shade after a stray lead", "\xe2\xe2\x96\x92", "\xb1"},
        {"Escape then a stray byte",
         "\x1b\xff"
         "q",
         "\x1bq"},
        {"sequence cut by a stray byte",
         "\x1b[\xff"
         "q",
         "\x1b[q"},
        {"Ctrl-C and Ctrl-Z stay keys", "\xff\x03\xfe\x1a", "\x03\x1a"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBytes(c.bytes), c.keys) << c.what;
}

// 255, the blank no key types, left out.
TEST(KeyDecoder, EveryCharacterThatHasACp437ByteGivesIt) {
    for (int b = 0x80; b < 0xFF; ++b) {
        const char32_t c = cp437ToUnicode[size_t(b)];
        std::string utf8;
        if (c < 0x800)
            utf8 = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else
            utf8 = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        EXPECT_EQ(decodeBytes(utf8), std::string(1, char(b))) << "CP437 " << b;
    }
}

// Outside a UTF-8 locale the C library's conversion decides: in the C locale, ASCII only.
TEST(KeyDecoder, LocaleEncodingDecodesThroughTheCLibrary) {
    const struct {
        const char* locale;
        std::string bytes, keys;
    } cases[] = {
        {"C",
         "\xe9"
         "q\x1b[A",
         "q" + ext(72)},
        {"C", "\xc3\xa9", ""},
        {"C.UTF-8",
         "\xc3\xa9"
         "q",
         "\x82q"},
        {"C.UTF-8", "\xc3q", "q"},
        {"C.UTF-8", "\xe2\x96\x92", "\xb1"},
    };
    for (const auto& c : cases) {
        locale_t l = newlocale(LC_CTYPE_MASK, c.locale, locale_t(0));
        ASSERT_NE(l, locale_t(0)) << c.locale;
        const locale_t old = uselocale(l);
        EXPECT_EQ(decodeBytes(c.bytes, TextEncoding::locale), c.keys) << c.locale << " " << c.bytes;
        uselocale(old);
        freelocale(l);
    }
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
    const struct {
        const char* value;
        int ms;
    } cases[] = {
        {nullptr, 25}, {"", 25},      {"100", 100},        {"0", 0},    {"10000", 10000}, {"10001", 25}, {"-1", 25},
        {"abc", 25},   {"12abc", 25}, {"99999999999", 25}, {" 50", 25}, {"1500", 1500},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeDelayFrom(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace doduv
