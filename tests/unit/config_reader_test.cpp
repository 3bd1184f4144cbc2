// parseConfig on small files: each case is a file and the record it must give.
#include "settings/config_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "ending/program_exit.h"
#include "settings/setting_table.h"
#include "support/config_fixture.h"

namespace doduv::test {
namespace {

// The record after loading an empty file: every value as its reading primitive gives it at
// the end of data (number 0, character 26, text empty), then entry 1's <DIR>.
Settings endOfDataRecord() {
    Settings s;
    for (const SettingRow& r : settingRows) {
        if (r.kind == SettingKind::character)
            characterIn(s, r) = 26;
        else if (r.kind == SettingKind::flag)
            flagIn(s, r) = false;
        else
            numberIn(s, r) = 0;
    }
    for (ExtColorEntry& e : s.extColors) e = ExtColorEntry{};
    s.entry(1).ext = "<DIR>";
    return s;
}

// One file and the record it must give. expect holds only the differences from the starting
// record, so a field it does not mention must keep its starting value.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::function<void(Settings&)> expect;  // applied to the starting record
    bool fromEndOfData = false;             // start from endOfDataRecord() instead of the new-file values
};

TEST(ConfigReader, FilesGiveTheirRecords) {
    const auto d = defaultLines();
    std::vector<std::string> shortNumbers{"v1.05", "1", "", "3", "4", "5", "6", "7", "8", "9"};
    std::vector<std::string> emptyChar(d.begin(), d.begin() + 9);
    for (const char* l : {"", "X", "6", "1"}) emptyChar.push_back(l);
    std::string lfOnly;
    for (const std::string& l : d) lfOnly += l + "\n";

    const ReadCase cases[] = {
        {"new file", fileOf(d), [](Settings&) {}},
        {"blanks before 12, then words", fileOf(withLine(d, 4, "  12 more words")),
         [](Settings& s) { s.borderColor = 12; }},
        {"tab before 12", fileOf(withLine(d, 4, "\t12")), [](Settings& s) { s.borderColor = 12; }},
        {"$0C is hex", fileOf(withLine(d, 4, "$0C")), [](Settings& s) { s.borderColor = 12; }},
        {"$0c, lower case", fileOf(withLine(d, 4, "$0c")), [](Settings& s) { s.borderColor = 12; }},
        {"signed hex", fileOf(withLine(d, 4, "-$10")), [](Settings& s) { s.borderColor = -16; }},
        {"plus sign", fileOf(withLine(d, 4, "+7")), [](Settings& s) { s.borderColor = 7; }},
        {"negative", fileOf(withLine(d, 4, "-5")), [](Settings& s) { s.borderColor = -5; }},
        {"99999 keeps the low 16 bits", fileOf(withLine(d, 4, "99999")), [](Settings& s) { s.borderColor = -31073; }},
        {"65537 gives 1", fileOf(withLine(d, 4, "65537")), [](Settings& s) { s.borderColor = 1; }},
        {"largest decimal", fileOf(withLine(d, 4, "2147483647")), [](Settings& s) { s.borderColor = -1; }},
        {"smallest decimal", fileOf(withLine(d, 4, "-2147483648")), [](Settings& s) { s.borderColor = 0; }},
        {"$FFFFFFFF fits in 32 bits", fileOf(withLine(d, 4, "$FFFFFFFF")), [](Settings& s) { s.borderColor = -1; }},
        {"only 32 characters of a run count", fileOf(withLine(d, 4, std::string(32, '0') + "x")),
         [](Settings& s) { s.borderColor = 0; }},
        {"colour 20 kept", fileOf(withLine(d, 4, "20")), [](Settings& s) { s.borderColor = 20; }},
        {"any character as sortKey", fileOf(withLine(d, 10, "Zed")), [](Settings& s) { s.sortKey = 'Z'; }},
        {"flag yes only for 1", fileOf(withLine(withLine(d, 12, "2"), 13, "1")),
         [](Settings& s) { s.screenPausing = false, s.screenClearing = true; }},
        {"9999 on line 17 is yes", fileOf(withLine(withLine(d, 17, "9999"), 12, "9999")),
         [](Settings& s) { s.directWrites = true, s.screenPausing = false; }},
        {"99999 on line 17 is no", fileOf(withLine(d, 17, "99999")), [](Settings& s) { s.directWrites = false; }},
        {"2 on line 17 is no", fileOf(withLine(d, 17, "2")), [](Settings& s) { s.directWrites = false; }},
        {"9999 on line 18 is no", fileOf(withLine(d, 18, "9999")), [](Settings&) {}},
        {"1 on line 18 is yes", fileOf(withLine(d, 18, "1")), [](Settings& s) { s.snowChecking = true; }},
        {"filler content plays no part", fileOf(withLine(withLine(d, 19, "abc"), 26, "x")), [](Settings&) {}},
        {"any text on line 27 gives <DIR>", fileOf(withLine(d, 27, "JUNK")), [](Settings&) {}},
        {"seven letters give five", fileOf(withLine(d, 29, "ABCDEFG")), [](Settings& s) { s.entry(2).ext = "ABCDE"; }},
        {"NUL and high bytes kept", fileOf(withLine(d, 29, std::string("A\0\xFF", 3))),
         [](Settings& s) { s.entry(2).ext = std::string("A\0\xFF", 3); }},
        {"last colour line", fileOf(withLine(d, 86, "31")), [](Settings& s) { s.entry(30).color = 31; }},
        {"after line 86 ignored", fileOf(d) + "12x\r\nmore", [](Settings&) {}},
        {"empty file", "", [](Settings&) {}, true},
        {"LF-only lines read as one", lfOnly, [](Settings&) {}, true},
        {"empty number line passed over, file ends early", fileOf(shortNumbers),
         [](Settings& s) {
             s.reservedColor = 1, s.pauseColor = 3, s.borderColor = 4, s.normalColor = 5, s.highlightColor = 6;
             s.sizeColor = 7, s.dateColor = 8, s.timeColor = 9;
         },
         true},
        {"empty character line gives 13 and swallows the next line", fileOf(emptyChar),
         [](Settings& s) {
             // Lines 2-9 as in a new file.
             const Settings fresh;
             for (const SettingRow& r : settingRows)
                 if (r.line <= 9) numberIn(s, r) = numberIn(fresh, r);
             s.sortKey = 13, s.dirFormat = '6', s.screenPausing = true;
         },
         true},
        {"Ctrl-Z ends numbers, the character primitive takes it", fileOf({"v1.05", "7", "13", "\x1A", "11"}),
         [](Settings& s) { s.reservedColor = 7, s.pauseColor = 13, s.sortKey = 26, s.dirFormat = '1'; }, true},
        {"Ctrl-Z ends a text",
         fileOf(withLine(d, 29,
                         "AB\x1A"
                         "CD")),
         [](Settings& s) {
             // Nothing after the Ctrl-Z is read: entry 2's colour and every later value are at the end of data.
             s.entry(2).ext = "AB";
             for (int i = 2; i <= 30; ++i) s.entry(i).color = 0;
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings expected = c.fromEndOfData ? endOfDataRecord() : Settings{};
        c.expect(expected);
        const Settings got = parseConfig(c.bytes, "VX.CFG");
        EXPECT_EQ(got, expected);
    }
}

TEST(ConfigReader, MalformedNumbersStopWith106AndTheLine) {
    const auto d = defaultLines();
    // reported is kept apart from text because the message quotes no more than the 32 characters
    // the reader takes.
    struct Bad {
        int line;
        std::string text, reported;
    };
    const Bad cases[] = {
        {4, "12x", "12x"},
        {2, "$", "$"},
        {3, "-", "-"},
        {5, "+", "+"},
        {6, "$G1", "$G1"},
        {7, "1-2", "1-2"},
        {8, "2147483648", "2147483648"},
        {9, "-2147483649", "-2147483649"},
        {12, "$100000000", "$100000000"},
        {18, "0x10", "0x10"},
        {28, "N", "N"},
        {86, std::string(40, '7'), std::string(32, '7')},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        // Each bad text replaces one line of an otherwise valid file, so the line in the message
        // can come from that text alone.
        const ProgramExit e = stopOf([&] { parseConfig(fileOf(withLine(d, c.line, c.text)), "VX.CFG"); });
        EXPECT_EQ(e.code, 106);
        EXPECT_EQ(e.message, "doduv: VX.CFG: line " + std::to_string(c.line) + ": invalid number \"" + c.reported +
                                 "\" (error 106)");
    }
}

// Hands the bytes over one at a time, so that a CR and its LF come in two pieces.
class OneByteAtATime : public ByteSource {
   public:
    explicit OneByteAtATime(std::string_view bytes) : rest_(bytes) {}
    std::string_view next() override {
        const std::string_view piece = rest_.substr(0, 1);
        rest_.remove_prefix(piece.size());
        return piece;
    }

   private:
    std::string_view rest_;
};

// Read by CRs, a file is mixed when the reading meets a LF that follows no CR, wherever it
// lands: passed over, in a value a save drops, or in one it keeps.
TEST(ConfigReader, ALoneLfMetMakesTheLineEndsMixed) {
    const auto d = defaultLines();
    std::string lastLineLf = fileOf(d);
    lastLineLf.erase(lastLineLf.size() - 2, 1);
    const struct {
        const char* what;
        std::string bytes;
        LineEnd found;
    } cases[] = {
        {"CR LF", fileOf(d), LineEnd::crLf},
        {"the last line ends in LF alone", lastLineLf, LineEnd::mixed},
        {"a colour line ends in LF alone", fileOf(withLine(d, 86, "0\n")), LineEnd::mixed},
        {"a LF alone in the version, which no save keeps", fileOf(withLine(d, 1, "v1\n.05")), LineEnd::mixed},
        {"a LF alone in an extension, kept as a byte of it", fileOf(withLine(d, 29, "A\nB  ")), LineEnd::mixed},
        {"an empty line of LF alone after a CR LF", fileOf(withLine(d, 20, "\n99999")), LineEnd::mixed},
        // An empty character line gives its CR; the LF after it still follows a CR.
        {"an empty character line", fileOf(withLine(d, 10, "")), LineEnd::crLf},
        {"lines ended by CR alone", std::string("v1.05\r7\r13\r"), LineEnd::crLf},
        {"a LF alone after line 86, never read", fileOf(d) + "\n\n", LineEnd::crLf},
        {"a LF alone after a Ctrl-Z, never read", fileOf(withLine(d, 29, "A\x1A\n")), LineEnd::crLf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineEnd found = LineEnd::lf;
        const Settings s = parseConfig(c.bytes, "VX.CFG", LineEnd::crLf, &found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(s, parseConfig(c.bytes, "VX.CFG"));
        OneByteAtATime source(c.bytes);
        found = LineEnd::lf;
        parseConfig(source, "VX.CFG", LineEnd::crLf, &found);
        EXPECT_EQ(found, c.found) << "in one-byte pieces";
    }
    // A file read by its LFs is LF only whatever it holds.
    std::string lf;
    for (const std::string& l : d) lf += l + "\n";
    LineEnd found = LineEnd::crLf;
    parseConfig(lf, "VX.CFG", LineEnd::lf, &found);
    EXPECT_EQ(found, LineEnd::lf);
}

// Where a LF alone came before a malformed number, a text editor counts more lines than
// the reader does: the report says how it counted.
TEST(ConfigReader, MalformedNumberAfterALoneLfSaysHowLinesAreCounted) {
    // Lines 3 and 4 ended by CR LF and LF alone: to the reader one line, and the N a user sees on line 10 is on 9.
    std::vector<std::string> lines = withLine(defaultLines(), 3, "13\n9");
    lines.erase(lines.begin() + 3);
    const ProgramExit e = stopOf([&] { parseConfig(fileOf(lines), "VX.CFG"); });
    EXPECT_EQ(e.code, 106);
    EXPECT_EQ(e.message,
              "doduv: VX.CFG: line 9: invalid number \"N\"; lines counted as VX counts them, where a LF alone ends "
              "none (error 106)");
}

TEST(ConfigReader, MalformedNumberNamesTheWholePathAndThePhysicalLine) {
    // Line 3 empty: pauseColor comes from line 4, and so on; the bad text sits on line 10.
    auto lines = withLine(defaultLines(), 3, "");
    const ProgramExit e = stopOf([&] { parseConfig(fileOf(lines), "/some/dir/VX.CFG"); });
    EXPECT_EQ(e.code, 106);
    EXPECT_EQ(e.message, "doduv: /some/dir/VX.CFG: line 10: invalid number \"N\" (error 106)");
}

}  // namespace
}  // namespace doduv::test
