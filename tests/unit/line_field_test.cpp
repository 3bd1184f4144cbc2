// readField on a scripted keyboard over a screen of 'x' on blue, so echoes, blanks
// and untouched cells can be told apart; and padText both ways.
#include "screen/line_field.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace doduv::test {
namespace {

constexpr uint8_t before = attr(lightGrey, blue);
constexpr uint8_t echoed = attr(white, blue);

struct Field {
    ScriptedTerminal terminal;
    Console con{terminal};
    explicit Field(std::string_view keys) : terminal(keys) {
        for (Cell& c : con.screenCells) c = Cell{'x', before};
        con.setTextColor(lightGrey);
        con.setBackColor(blue);
    }
};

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
    size_t keysLeft = 0;
};

TEST(ReadField, KeysResultsAndCells) {
    const std::string arrowUp{'\0', 'H'};
    const FieldCase cases[] = {
        {"typed and upper-cased", 3, 10, 5, "ab\r", "AB", {{10, 5, "ABx"}}},
        {"digits and signs kept", 3, 10, 5, "1;\r", "1;", {{10, 5, "1;x"}}},
        {"third character ends it", 3, 10, 5, "exe!", "EXE", {{10, 5, "EXEx"}}, 1},
        {"Backspace drops one", 3, 10, 5, "ab\bc\r", "AC", {{10, 5, "AC x"}}},
        {"Backspace first does nothing", 3, 10, 5, "\ba\r", "A", {{9, 5, "xAx"}}},
        {"Backspace past the start", 3, 10, 5, "a\b\bb\r", "B", {{10, 5, "B x"}}},
        {"Backspace frees a place", 3, 10, 5, "ab\bcd!", "ACD", {{10, 5, "ACDx"}}, 1},
        {"Escape after characters", 3, 10, 5, "ab\x1b", cancelMark, {{10, 5, "AB\x1bx"}}},
        {"Enter first", 3, 10, 5, "\r", "", {{9, 5, "xxx"}}},
        {"m of 0 reads nothing", 0, 10, 5, "a", "", {{10, 5, "x"}}, 1},
        {"negative m reads nothing", -1, 10, 5, "a", "", {{10, 5, "x"}}, 1},
        {"start at column 80", 3, 80, 5, "a\r", "A", {{80, 5, "x"}, {1, 6, "Ax"}}},
        {"an arrow is two characters", 3, 10, 5, arrowUp + "\r", arrowUp, {{10, 5, arrowUp + "x"}}},
        {"arrow fills the field", 2, 10, 5, "a" + arrowUp, std::string{'A', '\0'}, {{10, 5, "A"}}, 1},
        {"moving on at column 80", 3, 78, 5, "abc", "ABC", {{78, 5, "ABx"}, {1, 6, "Cx"}}},
        // Backspace just after the move to a new row goes back to the row above.
        {"Backspace after the move", 5, 78, 5, "ab\bcd\r", "ACD", {{78, 5, "ACx"}, {1, 6, "Dx"}}},
        {"erased on the row above", 5, 78, 5, "ab\b\r", "A", {{78, 5, "A x"}, {1, 6, " x"}}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.keys);
        EXPECT_EQ(readField(f.con, c.m, c.x, c.y), c.result);
        EXPECT_EQ(f.terminal.keysLeft(), c.keysLeft);
        for (const Probe& pr : c.screen) EXPECT_EQ(textAt(f.con, pr.x, pr.y, int(pr.text.size())), pr.text) << pr.x;
    }
}

TEST(ReadField, EchoesWhiteOnTheCurrentBackgroundAndBlanksTwoCells) {
    Field f("ab\bc\r");
    std::vector<CellBuffer> seen;
    f.terminal.beforeKey = [&](const Console& c) { seen.push_back(c.screenCells); };
    EXPECT_EQ(readField(f.con, 3, 10, 5), "AC");
    ASSERT_EQ(seen.size(), 5u);
    // Before 'c' is read the dropped 'B' and the cell after it are blank, white on blue.
    const auto cell = [&](const CellBuffer& b, int x) { return b[size_t(4 * screenWidth + x - 1)]; };
    EXPECT_EQ(cell(seen[3], 10), (Cell{'A', echoed}));
    EXPECT_EQ(cell(seen[3], 11), (Cell{' ', echoed}));
    EXPECT_EQ(cell(seen[3], 12), (Cell{' ', echoed}));
    EXPECT_EQ(cell(seen[3], 13), (Cell{'x', before}));
    EXPECT_EQ(f.con.cellAt(11, 5), (Cell{'C', echoed}));
    EXPECT_EQ(f.con.cellAt(12, 5), (Cell{' ', echoed}));
}

TEST(ReadField, EscapeLeavesAnArrowAtTheInputCell) {
    Field f("a\x1b");
    EXPECT_EQ(readField(f.con, 3, 49, 14), cancelMark);
    EXPECT_EQ(f.con.cellAt(50, 14), (Cell{27, echoed}));
}

TEST(ReadField, ABellIsEchoedTwiceAndKept) {
    Field f("\a\r");
    EXPECT_EQ(readField(f.con, 3, 10, 5), "\a");
    EXPECT_EQ(f.terminal.bells, 2);
    EXPECT_EQ(textAt(f.con, 10, 5, 2), "xx");
}

TEST(PadText, BothWaysAndNeverShorter) {
    const struct {
        std::string in;
        int16_t w;
        bool right;
        std::string out;
    } cases[] = {
        {"EXE", 5, true, "EXE  "},     {"EXE", 5, false, "  EXE"}, {"", 5, true, "     "},
        {"ABCDEF", 5, true, "ABCDEF"}, {"AB", 0, true, "AB"},      {"AB", -3, false, "AB"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        padText(s, c.w, c.right);
        EXPECT_EQ(s, c.out) << '"' << c.in << "\" to " << c.w;
    }
}

}  // namespace
}  // namespace doduv::test
