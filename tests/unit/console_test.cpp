// The adapter's write rules: wrapping, the last-cell scroll, control bytes,
// colour setting and cursor moves, and the two write paths.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/harness.h"

namespace doduv::test {
namespace {

// Each test gets its own terminal and a console writing to it, so no cell, colour, cursor or
// counter carries over between tests.
struct ConsoleFixture : ::testing::Test {
    // Declared before the console because members are built in this order and the console's
    // constructor takes the terminal by reference.
    ScriptedTerminal terminal;
    Console con{terminal};
};

// 0x07 is light grey on black: the low four bits hold the foreground, the next three the
// background, and the top bit blink.
TEST_F(ConsoleFixture, StartsBlankInStartColoursWithCursorHome) {
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 1);
    EXPECT_EQ(con.textAttr(), 0x07);
    for (const Cell& c : con.screenCells) ASSERT_EQ(c, (Cell{' ', 0x07}));
}

TEST_F(ConsoleFixture, WritePastColumn80WrapsToNextRow) {
    con.moveTo(80, 3);
    con.putText("AB");
    EXPECT_EQ(con.cellAt(80, 3).ch, 'A');
    EXPECT_EQ(con.cellAt(1, 4).ch, 'B');
    EXPECT_EQ(con.cursorX(), 2);
    EXPECT_EQ(con.cursorY(), 4);
}

// Z is written at 80,25 and the scroll follows within the same putChar, so it ends up at 80,24.
// Row 1 is lost, "second" moves up into it, and the new bottom row takes the colours in force
// rather than the start colours.
TEST_F(ConsoleFixture, WritingTheLastCellScrollsAtOnce) {
    con.moveTo(1, 1);
    con.putText("top");
    con.moveTo(1, 2);
    con.putText("second");
    con.setTextColor(yellow);
    con.setBackColor(blue);
    con.moveTo(80, 25);
    con.putChar('Z');
    EXPECT_EQ(textAt(con, 1, 1, 6), "second");
    EXPECT_EQ(con.cellAt(80, 24), (Cell{'Z', attr(yellow, blue)}));
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(con.cellAt(x, 25), (Cell{' ', attr(yellow, blue)})) << x;
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 25);
}

// One byte sent from a start cell, with the cursor position, scroll and bell count expected
// afterwards.
struct ControlCase {
    uint8_t byte;
    int16_t fromX, fromY, toX, toY;
    bool scrolls;
    int bells;
};

TEST_F(ConsoleFixture, ControlBytesActInsteadOfShowing) {
    // Backspace stops at column 1 instead of going back to the row above. Line feed keeps the
    // column, and scrolls only from row 25; carriage return keeps the row.
    const ControlCase cases[] = {
        {7, 10, 5, 10, 5, false, 1},  {8, 10, 5, 9, 5, false, 0},    {8, 1, 5, 1, 5, false, 0},
        {10, 10, 5, 10, 6, false, 0}, {10, 10, 25, 10, 25, true, 0}, {13, 10, 5, 1, 5, false, 0},
    };
    for (const ControlCase& c : cases) {
        // A new terminal and console for each case, so bells count from zero and "mark" is back in
        // row 1.
        ScriptedTerminal t;
        Console k(t);
        k.moveTo(1, 1);
        k.putText("mark");
        k.moveTo(c.fromX, c.fromY);
        k.putChar(c.byte);
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(k.cursorX(), c.toX);
        EXPECT_EQ(k.cursorY(), c.toY);
        EXPECT_EQ(t.bells, c.bells);
        // "mark" sits in the top row, so a single scroll is enough to remove it.
        EXPECT_EQ(textAt(k, 1, 1, 4) == "mark", !c.scrolls);
        EXPECT_EQ(k.cellAt(c.fromX, c.fromY).ch, ' ');
    }
}

// Worked values: 20 gives 20 - 16 = 4, red with blink; background 9 gives 9 mod 8 = 1, blue. 0x10D
// is cut to 0x0D = 13 before the comparison with 15, so it doesn't blink.
TEST_F(ConsoleFixture, ColourRules) {
    struct {
        int16_t text, back;
        uint8_t expected;
    } cases[] = {
        {white, blue, attr(white, blue)},
        {20, blue, attr(red, blue, true)},  // above 15: less 16, blinking
        {31, black, attr(white, black, true)},
        {yellow, 9, attr(yellow, blue)},  // background modulo 8
        {yellow, 15, attr(yellow, lightGrey)},
        {int16_t(0x10D), black, attr(lightMagenta, black)},  // only the low 8 bits count
    };
    for (const auto& c : cases) {
        con.setTextColor(c.text);
        con.setBackColor(c.back);
        EXPECT_EQ(con.textAttr(), c.expected) << c.text << " on " << c.back;
    }
    // Blink is switched on first, so that the next call has something to clear.
    con.setTextColor(20);
    con.setTextColor(green);
    EXPECT_EQ(con.textAttr(), attr(green, black)) << "a colour up to 15 clears blink, keeps the background";
    con.setTextColor(20);
    con.setBackColor(cyan);
    EXPECT_EQ(con.textAttr(), attr(red, cyan, true)) << "the background keeps foreground and blink";
}

// A bad move is dropped whole: 0,5 doesn't even take over the valid row 5. The limits are
// inclusive, and moving to 80,25 doesn't scroll; only writing there does.
TEST_F(ConsoleFixture, MovesOffTheScreenAreIgnored) {
    con.moveTo(7, 9);
    for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
        con.moveTo(int16_t(x), int16_t(y));
        EXPECT_EQ(con.cursorX(), 7);
        EXPECT_EQ(con.cursorY(), 9);
    }
    con.moveTo(80, 25);
    EXPECT_EQ(con.cursorX(), 80);
    EXPECT_EQ(con.cursorY(), 25);
}

TEST_F(ConsoleFixture, TextHelpers) {
    con.moveTo(1, 2);
    // The width is a minimum: "42" in 5 gets three blanks before it, while "toolong" in 3 is
    // written in full.
    con.putText("42", 5);
    EXPECT_EQ(textAt(con, 1, 2, 6), "   42 ");
    con.moveTo(1, 3);
    con.putText("toolong", 3);
    EXPECT_EQ(textAt(con, 1, 3, 7), "toolong");
    con.moveTo(5, 4);
    con.putLine("x");
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 5);
    con.setBackColor(red);
    con.clearScreen();
    EXPECT_EQ(con.cellAt(40, 12), (Cell{' ', attr(lightGrey, red)}));
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 1);
    con.restoreStartColors();
    EXPECT_EQ(con.textAttr(), 0x07);
}

TEST_F(ConsoleFixture, BothWritePathsGiveTheSameCells) {
    ScriptedTerminal t2;
    Console other(t2);
    other.switches().directWrites = false;
    for (Console* k : {&con, &other}) {
        k->setTextColor(28);
        k->setBackColor(cyan);
        k->moveTo(78, 24);
        k->putText("abcdef");  // wraps, and scrolls at the last cell
    }
    EXPECT_EQ(con.screenCells, other.screenCells);
    // One count per character, on the counter of the path in use.
    EXPECT_EQ(con.writeCounts.direct, 6u);
    EXPECT_EQ(con.writeCounts.videoService, 0u);
    EXPECT_EQ(other.writeCounts.videoService, 6u);
    EXPECT_EQ(other.writeCounts.direct, 0u);
    // The six earlier writes added no wait, so the single wait comes from this one character.
    con.switches().snowChecking = true;
    con.putChar('x');
    EXPECT_EQ(con.writeCounts.retraceWaits, 1u);
}

// Text goes on the screen exactly as its characters would one by one through putChar:
// runs that wrap and scroll, characters that act in among them, from any cell, on both
// write paths, and the blanks before a right-aligned text wider than a row.
TEST_F(ConsoleFixture, TextIsWrittenAsCharacterByCharacter) {
    // The 170 characters span more than two rows, so they wrap at least twice from any start.
    const std::string texts[] = {"plain",   std::string(170, 'x'), "ab\rc\bd\ne\af", "\b\b\x07",
                                 "end\n\n", "\r\r\xff\x01"};
    const std::pair<int16_t, int16_t> starts[] = {{1, 1}, {75, 3}, {80, 24}, {78, 25}, {80, 25}};
    for (const bool direct : {true, false})
        for (const std::string& text : texts)
            for (auto [x, y] : starts)
                for (const int width : {0, 100}) {
                    ScriptedTerminal t1, t2;
                    Console got(t1), want(t2);
                    for (Console* k : {&got, &want}) {
                        k->switches().directWrites = direct;
                        // Filled directly, without touching the write counters. A row is 80 cells
                        // and 80 mod 26 is 2, so neighbouring rows differ and a missed or extra
                        // scroll shows up.
                        for (int i = 0; i < 2000; ++i) k->screenCells[size_t(i)] = Cell{uint8_t('a' + i % 26), 0x1E};
                        k->setTextColor(20);
                        k->setBackColor(cyan);
                        k->moveTo(x, y);
                    }
                    got.putText(text, width);
                    // The padding counts bytes, control bytes included: "plain" in 100 gets 95
                    // blanks, the 170 characters get none.
                    for (int i = int(text.size()); i < width; ++i) want.putChar(' ');
                    for (char ch : text) want.putChar(uint8_t(ch));
                    SCOPED_TRACE(testing::PrintToString(text) + " from " + std::to_string(x) + "," + std::to_string(y) +
                                 " in " + std::to_string(width));
                    ASSERT_EQ(got.screenCells, want.screenCells);
                    EXPECT_EQ(got.cursorX(), want.cursorX());
                    EXPECT_EQ(got.cursorY(), want.cursorY());
                    EXPECT_EQ(t1.bells, t2.bells);
                    // Text written in longer runs must still count every cell as putChar does.
                    EXPECT_EQ(got.writeCounts.direct, want.writeCounts.direct);
                    EXPECT_EQ(got.writeCounts.videoService, want.writeCounts.videoService);
                }
}

TEST_F(ConsoleFixture, UpperCaseChangesOnlyLetters) {
    EXPECT_EQ(upperCase('a'), 'A');
    EXPECT_EQ(upperCase('z'), 'Z');
    // The backquote and the opening brace are the neighbours of a and z, so they catch a range
    // that is off by one.
    for (int b : {0, int('0'), int('A'), int('{'), int('`'), 0x84, 0xE1, 27}) EXPECT_EQ(upperCase(uint8_t(b)), b);
}

TEST_F(ConsoleFixture, FixedSeedRepeatsAndDrawsStayBelowTheBound) {
    con.fixRandomSeed(1234);
    // Seeding again after the seed is fixed restarts the same sequence, which the second round of
    // draws relies on.
    con.seedRandom();
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(con.randomBelow(15));
    con.seedRandom();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(con.randomBelow(15), first[size_t(i)]);
    for (int v : first) EXPECT_LT(v, 15);
    // A generator stuck on one value would pass both the repeat and the bound checks, so the draws
    // must also vary.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 5u);
}

}  // namespace
}  // namespace doduv::test
