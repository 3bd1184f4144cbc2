// readField on a scripted keyboard over a screen of 'x' on blue, so echoes, blanks
// and untouched cells can be told apart; and padText both ways.
#include "screen/line_field.h"

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/screen_recorder.h"

namespace doduv::test {
namespace {

// Both share the blue background, so only the foreground tells a cell the field wrote from one it
// left alone, even where the field wrote a blank.
constexpr uint8_t before = attr(lightGrey, blue);
constexpr uint8_t echoed = attr(white, blue);

// Members initialise in declaration order, so t must stay first: terminal and con are references
// taken from it. The current colour is set to light grey, so any white in the cells comes from
// readField itself.
struct Field {
    TestProgram t;
    ScriptedTerminal& terminal = t.terminal;
    Console& con = t.console();
    explicit Field(std::string_view keys) : t(keys) {
        for (Cell& c : con.screenCells) c = Cell{'x', before};
        con.setTextColor(lightGrey);
        con.setBackColor(blue);
    }
};

// Coordinates are 1-based, and the length of text decides how many cells are compared. An 'x' in
// text asserts that the cell was never written.
struct Probe {
    int x, y;
    std::string text;
};

struct FieldCase {
    const char* name;
    int16_t m, x, y;
    std::string keys;
    std::string result;
    std::vector<Probe> screen;  // the cells as they stand after the call
    // Counts bytes, not key presses. "exe!" leaves 1 because the third character ends the field
    // without Enter, so '!' is never read.
    size_t keysLeft = 0;
};

TEST(ReadField, KeysResultsAndCells) {
    const std::string arrowUp = key::up, bs = key::backspace, cr = key::enter, esc = key::escape;
    // Backspace blanks the dropped cell and the one after it. With "ab", Backspace, "c", the C
    // lands in column 11 and column 12 keeps its blank, hence "AC x". Fields that wrap past column
    // 80 need one probe per row.
    const FieldCase cases[] = {
        {"typed and upper-cased", 3, 10, 5, "ab" + cr, "AB", {{10, 5, "ABx"}}},
        {"digits and signs kept", 3, 10, 5, "1;" + cr, "1;", {{10, 5, "1;x"}}},
        {"third character ends it", 3, 10, 5, "exe!", "EXE", {{10, 5, "EXEx"}}, 1},
        {"Backspace drops one", 3, 10, 5, "ab" + bs + "c" + cr, "AC", {{10, 5, "AC x"}}},
        {"Backspace first does nothing", 3, 10, 5, bs + "a" + cr, "A", {{9, 5, "xAx"}}},
        {"Backspace past the start", 3, 10, 5, "a" + bs + bs + "b" + cr, "B", {{10, 5, "B x"}}},
        {"Backspace frees a place", 3, 10, 5, "ab" + bs + "cd!", "ACD", {{10, 5, "ACDx"}}, 1},
        {"Escape after characters", 3, 10, 5, "ab" + esc, cancelMark, {{10, 5, "AB" + esc + "x"}}},
        {"Enter first", 3, 10, 5, cr, "", {{9, 5, "xxx"}}},
        {"m of 0 reads nothing", 0, 10, 5, "a", "", {{10, 5, "x"}}, 1},
        {"negative m reads nothing", -1, 10, 5, "a", "", {{10, 5, "x"}}, 1},
        {"start at column 80", 3, 80, 5, "a" + cr, "A", {{80, 5, "x"}, {1, 6, "Ax"}}},
        {"an arrow is two characters", 3, 10, 5, arrowUp + cr, arrowUp, {{10, 5, arrowUp + "x"}}},
        {"arrow fills the field", 2, 10, 5, "a" + arrowUp, std::string{'A', '\0'}, {{10, 5, "A"}}, 1},
        // The file's end-of-data mark: not echoed, not stored, and the field reads on in place.
        {"Ctrl-Z is ignored",
         3,
         10,
         5,
         "\x1A"
         "a\x1A"
         "b" +
             cr,
         "AB",
         {{10, 5, "ABx"}}},
        {"moving on at column 80", 3, 78, 5, "abc", "ABC", {{78, 5, "ABx"}, {1, 6, "Cx"}}},
        // Backspace just after the move to a new row goes back to the row above.
        {"Backspace after the move", 5, 78, 5, "ab" + bs + "cd" + cr, "ACD", {{78, 5, "ACx"}, {1, 6, "Dx"}}},
        {"erased on the row above", 5, 78, 5, "ab" + bs + cr, "A", {{78, 5, "A x"}, {1, 6, " x"}}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen and script for each case, so cells and unread keys from one cannot
        // satisfy the next.
        Field f(c.keys);
        EXPECT_EQ(readField(f.con, c.m, c.x, c.y), c.result);
        EXPECT_EQ(f.terminal.keysLeft(), c.keysLeft);
        for (const Probe& pr : c.screen) EXPECT_EQ(textAt(f.con, pr.x, pr.y, int(pr.text.size())), pr.text) << pr.x;
    }
}

TEST(ReadField, EchoesWhiteOnTheCurrentBackgroundAndBlanksTwoCells) {
    Field f("ab" + key::backspace + "c" + key::enter);
    ScreenRecorder screens(f.t);
    EXPECT_EQ(readField(f.con, 3, 10, 5), "AC");
    // One screen is recorded before each of the five keys, counted from 0, so screen 3 is the one
    // before 'c'. The assertion stops the test before a missing screen is indexed.
    ASSERT_EQ(screens.size(), 5u);
    // Before 'c' is read the dropped 'B' and the cell after it are blank, white on blue.
    EXPECT_TRUE(shows(screens.beforeKey(3), 10, 5, "A  ", echoed));
    // Columns 11 and 12 were blanked, so 13 is the first cell that must keep its old character and
    // colour.
    EXPECT_EQ(screens.beforeKey(3).at(13, 5), (Cell{'x', before}));
    EXPECT_EQ(f.con.cellAt(11, 5), (Cell{'C', echoed}));
    EXPECT_EQ(f.con.cellAt(12, 5), (Cell{' ', echoed}));
}

TEST(ReadField, EscapeLeavesAnArrowAtTheInputCell) {
    Field f("a" + key::escape);
    EXPECT_EQ(readField(f.con, 3, 49, 14), cancelMark);
    // The 'a' took column 49, so the input cell is 50. Escape's own code, 27, is drawn there
    // though the result is only cancelMark.
    EXPECT_EQ(f.con.cellAt(50, 14), (Cell{27, echoed}));
}

// The bell rings twice for one key and is returned in the result, yet it takes no cell: both
// probed columns still hold 'x'.
TEST(ReadField, ABellIsEchoedTwiceAndKept) {
    Field f("\a" + key::enter);
    EXPECT_EQ(readField(f.con, 3, 10, 5), "\a");
    EXPECT_EQ(f.terminal.bells, 2);
    EXPECT_EQ(textAt(f.con, 10, 5, 2), "xx");
}

TEST(PadText, BothWaysAndNeverShorter) {
    const struct {
        std::string in;
        // Signed, so the -3 row can check that a negative width leaves the text alone, as 0 does.
        int16_t w;
        bool right;
        std::string out;
    } cases[] = {
        {"EXE", 5, true, "EXE  "},     {"EXE", 5, false, "  EXE"}, {"", 5, true, "     "},
        {"ABCDEF", 5, true, "ABCDEF"}, {"AB", 0, true, "AB"},      {"AB", -3, false, "AB"},
    };
    for (const auto& c : cases) {
        // padText changes its argument in place, so it works on a copy and c.in stays intact for
        // the failure message.
        std::string s = c.in;
        padText(s, c.w, c.right);
        EXPECT_EQ(s, c.out) << '"' << c.in << "\" to " << c.w;
    }
}

}  // namespace
}  // namespace doduv::test
