// The key decoder as a pure function: terminal byte sequences in, PC key bytes and mouse
// reports out, for the xterm, VT220, Linux-console and PuTTY encodings and the key strings
// of the terminfo entry in use; and the PC key of each terminfo key name.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cctype>
#include <clocale>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "support/tmux_harness.h"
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
        {"Escape and x at once: Alt-X", U"\x1bx", ext(45)},
        {"Escape and O at once, nothing after: Alt-O", U"\x1bO", ext(24)},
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
        {"xterm's device report, longer than any key", U"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", ""},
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
    EXPECT_TRUE(d.escapeDelayRunning());
    EXPECT_FALSE(d.escapeAlone());
    EXPECT_EQ(d.feedChar('1'), "");
    EXPECT_EQ(d.feedChar('1'), "");
    EXPECT_EQ(d.feedChar('~'), ext(59));
    EXPECT_FALSE(d.escapeDelayRunning());
    EXPECT_EQ(d.flushEscape(), "");
}

TEST(KeyDecoder, EndlessSequenceIsGivenUp) {
    KeyDecoder d;
    std::string out = d.feedChar(0x1b);
    out += d.feedChar('[');
    // Longer than any report a terminal sends (those run to a few dozen bytes).
    for (int i = 0; i < 300; ++i) out += d.feedChar('1');
    EXPECT_FALSE(d.escapeDelayRunning());
    EXPECT_EQ(out.substr(0, 2), "\x1b[") << "the Escape is a key of its own";
}

TEST(KeyCapabilities, PcKeyOfEachTerminfoName) {
    const struct {
        const char* name;
        std::string keys;
    } cases[] = {
        {"kcuu1", ext(72)},
        {"kcud1", ext(80)},
        {"kcub1", ext(75)},
        {"kcuf1", ext(77)},
        {"khome", ext(71)},
        {"kend", ext(79)},
        {"kpp", ext(73)},
        {"knp", ext(81)},
        {"kich1", ext(82)},
        {"kdch1", ext(83)},
        {"kbs", "\b"},
        {"kent", "\r"},
        {"kf1", ext(59)},
        {"kf5", ext(63)},
        {"kf10", ext(68)},
        {"kf11", ""},
        {"kf13", ""},
        {"kf0", ""},
        {"kf1x", ""},
        // the keypad in application mode, as labelled
        {"ka1", "7"},
        {"ka3", "9"},
        {"kb2", "5"},
        {"kc1", "1"},
        {"kc3", "3"},
        {"ka2", "8"},
        {"kb1", "4"},
        {"kb3", "6"},
        {"kc2", "2"},
        {"kpZRO", "0"},
        {"kpDOT", "."},
        {"kpADD", "+"},
        {"kpSUB", "-"},
        {"kpMUL", "*"},
        {"kpDIV", "/"},
        {"kpCMA", ","},
        // shifted keys with names of their own act as the plain key
        {"kri", ext(72)},
        {"kind", ext(80)},
        {"kLFT", ext(75)},
        {"kRIT", ext(77)},
        {"kHOM", ext(71)},
        {"kEND", ext(79)},
        {"kPRV", ext(73)},
        {"kNXT", ext(81)},
        {"kIC", ext(82)},
        {"kDC", ext(83)},
        {"kmous", ""},
        {"kcbt", ""},
        {"kbeg", ""},
        // keys with modifiers, named by the key and a digit
        {"kUP5", ext(72)},
        {"kDN3", ext(80)},
        {"kRIT5", ext(77)},
        {"kLFT6", ext(75)},
        {"kHOM5", ext(71)},
        {"kEND5", ext(79)},
        {"kPRV5", ext(73)},
        {"kNXT5", ext(81)},
        {"kDC3", ext(83)},
        {"kIC3", ext(82)},
        {"kUP2", ext(72)},
        {"kDN8", ext(80)},
        {"kxIN", ""},
        {"kUP", ""},
        {"kDN", ""},
        {"kUP9", ""},
        {"kUP1", ""},
        {"kUP55", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(keyOfCapability(c.name), c.keys) << c.name;
}

std::string shown(const MouseReport& r) {
    return "<" + std::to_string(r.code) + "," + std::to_string(r.x) + "," + std::to_string(r.y) +
           (r.release ? "m>" : "M>");
}

// Keys and mouse reports in the order they came, a report as <code,x,y,M or m>: the parts'
// bytes one by one, the escape delay running out after each part.
std::string decodeParts(const std::vector<std::string>& parts, MouseReports reports = MouseReports::notAsked,
                        const KeyStrings& keys = {}) {
    KeyDecoder d(TextEncoding::utf8, keys, reports);
    std::string out;
    auto report = [&] {
        if (const auto r = d.takeMouseReport()) out += shown(*r);
    };
    for (const std::string& part : parts) {
        for (char b : part) {
            out += d.feedByte(uint8_t(b));
            report();
        }
        out += d.flushEscape();
        report();
    }
    return out;
}

std::string decodeWithReports(std::string_view in, const KeyStrings& keys = {}) {
    return decodeParts({std::string(in)}, MouseReports::notAsked, keys);
}

// The entry's own strings decide first: a key decodeEscape would read otherwise, one it
// cannot end, one to ignore; and the forms it knows still work beside them.
TEST(KeyDecoder, TheTerminalsOwnKeyStringsComeFirst) {
    const KeyStrings rxvt = {{"[3$", ext(83)}, {"[1;2P", ""}, {"Oq", "7"}, {"[11~", ext(59)}, {"[7~", ext(71)}};
    const struct {
        const char* what;
        std::string bytes, keys;
    } cases[] = {
        {"rxvt shift delete, whose $ is no final byte", "\x1b[3$x", ext(83) + "x"},
        {"a key the entry names and has no PC key", "\x1b[1;2Pz", "z"},
        {"the VT100 keypad as the entry lays it out", "\x1bOq", "7"},
        {"an entry's F1", "\x1b[11~", ext(59)},
        {"a form only decodeEscape knows", "\x1b[3~\x1b[B", ext(83) + ext(80)},
        {"two keys in one read", "\x1b[7~\x1b[3$", ext(71) + ext(83)},
        {"the start of a key string cut short", "\x1b[3", "\x1b[3"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeWithReports(c.bytes, rxvt), c.keys) << c.what;
    EXPECT_EQ(decodeWithReports("\x1b[1;2P"), ext(59)) << "without the entry, shift F1 reads as F1";
}

TEST(KeyDecoder, MouseReportsAreSetApartFromTheKeys) {
    const struct {
        const char* what;
        std::string bytes, decoded;
    } cases[] = {
        {"SGR left press", "\x1b[<0;10;5M", "<0,10,5M>"},
        {"SGR release", "\x1b[<0;10;5m", "<0,10,5m>"},
        {"SGR right press past column 223", "\x1b[<2;300;40M", "<2,300,40M>"},
        {"SGR wheel down with ctrl", "\x1b[<81;1;1M", "<81,1,1M>"},
        {"X10 left press at 1,1", "\x1b[M !!", "<0,1,1M>"},
        {"X10 release", "\x1b[M#!!", "<3,1,1m>"},
        {"X10 at column 223, bytes that are no UTF-8", "\x1b[M \xff\xc3", "<0,223,163M>"},
        {"X10 wheel up", "\x1b[M`!!", "<64,1,1M>"},
        {"keys around a report", "a\x1b[<0;2;3Mb\x1b[B", "a<0,2,3M>b" + ext(80)},
        {"two reports", "\x1b[<0;1;1M\x1b[<0;1;1m", "<0,1,1M><0,1,1m>"},
        {"too few numbers", "\x1b[<0;1Mx", "x"},
        {"too many numbers", "\x1b[<0;1;2;3Mx", "x"},
        {"a colon among the numbers", "\x1b[<0:1;2;3Mx", "x"},
        {"a number beyond any terminal", "\x1b[<0;1;9999999Mx", "x"},
        {"X10 byte below the offset", "\x1b[M\x1f!!x", "x"},
        {"an ordinary CSI M is no report", "\x1b[2Mx", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeWithReports(c.bytes), c.decoded) << c.what;
}

// With the terminal asked for reports, a report begun is read to its end however late its
// bytes come (each part below ends with the escape delay passing), and one cut short is
// dropped, the byte that cut it read afresh; never is a byte of a report typed. X10 at
// (57,22) is "ESC [ M", a space, 'Y' and '6', and at (46,22) 'N' in place of 'Y'.
TEST(KeyDecoder, AReportIsReadWholeOrDroppedHoweverLateItsBytesCome) {
    const MouseReports on = MouseReports::asked, off = MouseReports::notAsked;
    const std::string down = "\x1b[B", tooLong = "\x1b[<" + std::string(300, '1');
    const KeyStrings f1IsEscBracketM = {{"[M", ext(59)}};  // cons25's F1
    const struct {
        const char* what;
        std::vector<std::string> parts;
        MouseReports reports;
        std::string decoded;
        KeyStrings keys = {};
    } cases[] = {
        {"X10 whole", {"\x1b[M Y6"}, on, "<0,57,22M>"},
        {"X10, the delay past after ESC [ M", {"\x1b[M", " Y6"}, on, "<0,57,22M>"},
        {"X10, the delay past after each byte", {"\x1b[M", " ", "N", "6"}, on, "<0,46,22M>"},
        {"X10, the delay past many times", {"\x1b[M ", "", "", "", "N6x"}, on, "<0,46,22M>x"},
        {"X10 with xterm's 0 for a column past 223, dropped whole", {"\x1b[M", std::string(" \0006", 3), "x"}, on, "x"},
        {"X10 cut by an Escape that begins an arrow", {"\x1b[M ", down}, on, ext(80)},
        {"X10 cut by the next report", {"\x1b[M \x1b[M", " Y6"}, on, "<0,57,22M>"},
        {"X10 cut by Enter where its button byte goes", {"\x1b[M", "\r"}, on, "\r"},
        {"X10 cut by Ctrl-C where its row byte goes", {"\x1b[M ", "Y\x03"}, on, "\x03"},
        {"X10 cut by an Escape alone", {"\x1b[M Y", "\x1b", "x"}, on, "\x1bx"},
        {"SGR split in three", {"\x1b[<0;4", "6;2", "2M"}, on, "<0,46,22M>"},
        {"SGR release, the delay past after ESC [ <", {"\x1b[<", "0;46;22m"}, on, "<0,46,22m>"},
        {"SGR cut by an Escape alone", {"\x1b[<0;4\x1b", "x"}, on, "\x1bx"},
        {"SGR cut by the next report", {"\x1b[<0;4", "\x1b[<2;46;22M"}, on, "<2,46,22M>"},
        {"SGR cut by a character", {"\x1b[<0;4", "\xc3\xa9"}, on, "\x82"},
        {"SGR cut by Enter", {"\x1b[<0;4", "\r"}, on, "\r"},
        {"SGR cut by Backspace", {"\x1b[<0;4\x7f"}, on, "\b"},
        {"SGR ended by a final byte no report has, dropped whole", {"\x1b[<0;4", "6;22~x"}, on, "x"},
        {"SGR longer than any report, dropped to its end", {tooLong, "1111", "M", "x"}, on, "x"},
        {"SGR longer than any report, cut by Enter", {tooLong, "\r"}, on, "\r"},
        {"a report begins only at ESC [ M: Escape alone acts", {"\x1b", "x"}, on, "\x1bx"},
        {"two Escapes, each alone", {"\x1b", "\x1b", ""}, on, "\x1b\x1b"},
        {"an arrow in one piece", {down}, on, ext(80)},
        {"ESC [ cut by the delay: keys, as the user's Escape and [ would be", {"\x1b[", "M Y6"}, on, "\x1b[M Y6"},
        {"the entry's F1 ESC [ M, with reports asked: a report", {"\x1b[M", " Y6"}, on, "<0,57,22M>", f1IsEscBracketM},
        {"not asked: the entry's F1 ESC [ M", {"\x1b[M", "x"}, off, ext(59) + "x", f1IsEscBracketM},
        {"not asked: X10 whole", {"\x1b[M Y6"}, off, "<0,57,22M>"},
        {"not asked: X10 past the delay, keys", {"\x1b[M", " Y6"}, off, "\x1b[M Y6"},
        {"not asked: SGR past the delay, keys", {"\x1b[<0;4", "6;22M"}, off, "\x1b[<0;46;22M"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeParts(c.parts, c.reports, c.keys), c.decoded) << c.what;

    // Only the bytes after an Escape that are no report yet wait for the delay.
    KeyDecoder d(TextEncoding::utf8, {}, on);
    const struct {
        uint8_t byte;
        bool delayRunning;
    } steps[] = {{27, true}, {'[', true}, {'M', false}, {' ', false}, {'Y', false}, {'6', false},
                 {27, true}, {'[', true}, {'<', false}, {'0', false}, {'M', false}, {27, true}};
    for (const auto& s : steps) {
        d.feedByte(s.byte);
        EXPECT_EQ(d.escapeDelayRunning(), s.delayRunning) << "after " << int(s.byte);
    }
}

// Reports and keys at random, every report split at random places by the delay running
// out: exactly the keys come out, and the reports, in order.
TEST(KeyDecoder, ReportsSplitAnywhereByTheDelayAreNeverKeys) {
    std::mt19937 rng(25);
    const std::string keys[] = {"a", "Q", "y", "n", "\r", "\x1b[B", "\x1bOP", "\x03", "\t", "2"};
    const std::string keysOut[] = {"a", "Q", "y", "n", "\r", ext(80), ext(59), "\x03", "\t", "2"};
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> parts{""};
        std::string want;
        for (int item = 0; item < 12; ++item) {
            const unsigned kind = rng() % 4;
            if (kind == 0) {  // a key, in one piece
                const size_t k = rng() % std::size(keys);
                parts.back() += keys[k];
                want += keysOut[k];
                continue;
            }
            if (kind == 1) {  // Escape alone: the delay runs out after it
                parts.back() += "\x1b";
                parts.emplace_back();
                want += "\x1b";
                continue;
            }
            const MouseReport r{int(rng() % 224), int(1 + rng() % 223), int(1 + rng() % 223),
                                kind == 3 && rng() % 2 == 0};
            std::string bytes = kind == 2   ? test::x10(r.code, r.x, r.y)
                                : r.release ? test::sgrRelease(r.code, r.x, r.y)
                                            : test::sgrPress(r.code, r.x, r.y);
            // X10 says a release with button 3.
            const MouseReport got = kind == 2 ? *x10Report(bytes.substr(3)) : r;
            // Whole up to ESC [ M or ESC [ <, then the delay anywhere after.
            for (size_t at = 0; at < bytes.size(); ++at) {
                parts.back() += bytes[at];
                if (at >= 2 && rng() % 3 == 0) parts.emplace_back();
            }
            want += shown(got);
        }
        ASSERT_EQ(decodeParts(parts, MouseReports::asked), want) << "round " << round;
    }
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

// The reads as they came, one after the other within the escape delay, which then runs out.
std::string decodeReads(const std::vector<std::string>& reads, const KeyStrings& keys = {}) {
    KeyDecoder d(TextEncoding::utf8, keys);
    std::string out;
    for (const std::string& read : reads) {
        for (char b : read) out += d.feedByte(uint8_t(b));
        d.endOfRead();
    }
    return out + d.flushEscape();
}

// Alt and a letter or digit, which a terminal sends as Escape and the key in one write: the
// PC's 0 and the code the BIOS gives, row by row of the keyboard.
TEST(KeyDecoder, AltAndALetterOrDigitIsZeroAndTheKeysScanCode) {
    const struct {
        char key;
        int scan;
    } keyboard[] = {
        {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
        {'0', 129}, {'Q', 16},  {'W', 17},  {'E', 18},  {'R', 19},  {'T', 20},  {'Y', 21},  {'U', 22},  {'I', 23},
        {'O', 24},  {'P', 25},  {'A', 30},  {'S', 31},  {'D', 32},  {'F', 33},  {'G', 34},  {'H', 35},  {'J', 36},
        {'K', 37},  {'L', 38},  {'Z', 44},  {'X', 45},  {'C', 46},  {'V', 47},  {'B', 48},  {'N', 49},  {'M', 50},
    };
    for (const auto& k : keyboard) {
        EXPECT_EQ(decodeReads({std::string("\x1b") + k.key}), ext(uint8_t(k.scan))) << "Alt-" << k.key;
        const char lower = char(std::tolower(k.key));
        EXPECT_EQ(decodeReads({std::string("\x1b") + lower}), ext(uint8_t(k.scan))) << "Alt-" << lower;
    }
    EXPECT_EQ(std::size(keyboard), 36u) << "ten digits and 26 letters";

    const KeyStrings vt52 = {{"A", ext(72)}, {"B", ext(80)}};  // its arrows are ESC A, ESC B
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::string keys;
        KeyStrings entry = {};
    } cases[] = {
        {"Alt-Q, then w, in one read", {"\x1bqw"}, ext(16) + "w"},
        {"two Alt keys in one read", {"\x1bq\x1bX"}, ext(16) + ext(45)},
        {"a key, then Alt-Q", {"a\x1bq"}, "a" + ext(16)},
        {"Alt-Q, then an Escape alone", {"\x1bq\x1b"}, ext(16) + "\x1b"},
        {"Escape, then q in another read", {"\x1b", "q"}, "\x1bq"},
        {"Escape, then O in another read", {"\x1b", "O"}, "\x1bO"},
        {"Escape, then Alt-Q in the next read", {"\x1b", "\x1bq"}, "\x1b" + ext(16)},
        {"a key and an Escape, then q in another read", {"a\x1b", "q"}, "a\x1bq"},
        {"two Escapes", {"\x1b\x1b"}, "\x1b\x1b"},
        {"two Escapes, then q: Escape and Alt-Q", {"\x1b\x1bq"}, "\x1b" + ext(16)},
        {"Escape and a comma", {"\x1b,"}, "\x1b,"},
        {"Escape and a blank", {"\x1b "}, "\x1b "},
        {"Escape and [, nothing after", {"\x1b["}, "\x1b["},
        {"Escape, O and a digit, nothing after", {"\x1bO5"}, "\x1bO5"},
        {"Escape and O, then Enter in the same read: Alt-O and Enter", {"\x1bO\r"}, ext(24) + "\r"},
        {"Escape and O, then an Escape alone in the same read", {"\x1bO\x1b"}, ext(24) + "\x1b"},
        {"Escape, O and a digit, then Enter in the same read", {"\x1bO5\r"}, ext(24) + "5\r"},
        {"an arrow split over two reads", {"\x1b", "[A"}, ext(72)},
        {"SS3 split after its O", {"\x1bO", "B"}, ext(80)},
        {"SS3 whole", {"\x1bOB"}, ext(80)},
        {"the entry's ESC A is its Up",
         {"\x1b"
          "A\x1b"
          "c"},
         ext(72) + ext(46),
         vt52},
        {"xterm's Alt-q without metaSendsEscape is an n with a tilde", {"\xc3\xb1"}, "\xa4"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeReads(c.reads, c.entry), c.keys) << c.what;
}

// 255, the blank no key types, left out.
TEST(KeyDecoder, EveryCharacterThatHasACp437ByteGivesIt) {
    for (int b = 0x80; b < 0xFF; ++b) {
        const char32_t c = cp437ToUnicode[size_t(b)];
        EXPECT_EQ(decodeBytes(utf8Of(c)), std::string(1, char(b))) << "CP437 " << b;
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
