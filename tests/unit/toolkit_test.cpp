// Boxes, saves and text helpers at the positions they define. The windows of the
// screens are whole-frame tests of drawBox in each screen's own test.
#include <gtest/gtest.h>

#include "base/program_exit.h"
#include "screen/boxes.h"
#include "screen/cell_helpers.h"
#include "screen/screen_save.h"
#include "screen/screen_text.h"
#include "support/frame_text.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

constexpr uint8_t shade = 177;

struct Toolkit : ::testing::Test {
    ScriptedTerminal terminal;
    Console con{terminal};
    void fillShade() {
        con.setTextColor(lightGrey);
        con.setBackColor(blue);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) con.cellAt(x, y) = Cell{shade, attr(lightGrey, blue)};
    }
};

// The screens' own windows are whole-frame tests of drawBox; these are the cases none of them shows.
TEST_F(Toolkit, BoxLeavesTheTitleColoursCurrentAndTheCursorAfterTheTitle) {
    fillShade();
    drawBox(con, doubleFrame, 25, 8, 55, 18, lightMagenta, magenta, yellow, "Main Menu", true, true);
    EXPECT_EQ(con.textAttr(), attr(yellow, magenta));
    EXPECT_EQ(con.cursorX(), 45);
    EXPECT_EQ(con.cursorY(), 8);
}

TEST_F(Toolkit, EmptyTitleUnbrokenEdgeAndShadowColoursLeftCurrent) {
    fillShade();
    drawBox(con, singleFrame, 5, 5, 20, 9, lightGreen, green, yellow, "", true, true);
    // clang-format off
    EXPECT_FRAME(con.screenCells, {4, 4, 23, 11}, {{'g', attr(lightGrey, blue)}, {'F', attr(lightGreen, green)},
                                                   {'s', attr(darkGrey, black)}},
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒┌──────────────┐▒▒▒\n"
        "▒│              │▒▒▒\n"
        "▒│              │▒▒▒\n"
        "▒│              │▒▒▒\n"
        "▒└──────────────┘▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "gggggggggggggggggggg\n"
        "gFFFFFFFFFFFFFFFFggg\n"
        "gFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFssg\n"
        "gggssssssssssssssssg\n"
        "gggggggggggggggggggg\n");
    // clang-format on
    EXPECT_EQ(con.textAttr(), attr(darkGrey, black));
}

TEST(RoundHalfAway, Examples) {
    EXPECT_EQ(roundHalfAway(17, 2), 9);
    EXPECT_EQ(roundHalfAway(-1, 2), -1);
    EXPECT_EQ(roundHalfAway(19, 2), 10);
    EXPECT_EQ(roundHalfAway(-3, 2), -2);
    EXPECT_EQ(roundHalfAway(4, 2), 2);
}

TEST_F(Toolkit, SaveStackReleasesLastInFirstOut) {
    ScreenSaveStack stack;
    ScreenSave background, menu, popup;
    fillShade();
    saveScreen(con, stack, background);
    highlightBar(con, 10, 27, 53);
    con.setTextColor(20);
    con.moveTo(1, 1);
    con.putChar('B');  // blinking, and a bar: both must come back
    const CellBuffer withBar = con.screenCells;
    saveScreen(con, stack, menu);
    con.clearScreen();
    saveScreen(con, stack, popup);
    EXPECT_EQ(stack.held(), 3u);

    con.moveTo(40, 12);
    con.setTextColor(white);
    restoreScreen(con, stack, menu, true);  // frees the pop-up save too
    EXPECT_EQ(con.screenCells, withBar);
    EXPECT_EQ(con.cursorX(), 40) << "the cursor is untouched";
    EXPECT_EQ(con.textAttr() & 0x0F, white) << "the colours are untouched";
    EXPECT_EQ(stack.held(), 1u);
    EXPECT_FALSE(menu.held());
    EXPECT_THROW(restoreScreen(con, stack, popup, true), std::logic_error);

    for (int i = 0; i < 2; ++i) {
        con.clearScreen();
        restoreScreen(con, stack, background, false);
        EXPECT_EQ(con.cellAt(30, 10), (Cell{shade, attr(lightGrey, blue)}));
    }
    EXPECT_EQ(stack.held(), 1u);
}

TEST_F(Toolkit, NoMemoryForASaveStopsWithItsCode) {
    ScreenSaveStack stack;
    stack.allocate = [] { return std::unique_ptr<CellBuffer>(); };
    ScreenSave slot;
    try {
        saveScreen(con, stack, slot);
        FAIL() << "expected a stop";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, ENOMEM);
        EXPECT_EQ(e.message, "doduv: out of memory for a screen copy (error " + std::to_string(ENOMEM) + ")");
    }
}

TEST_F(Toolkit, WriteCenteredUsesTheCursorRow) {
    con.moveTo(7, 25);
    writeCentered(con, "Press F1 For Help");
    EXPECT_EQ(textAt(con, 32, 25, 17), "Press F1 For Help");
    EXPECT_EQ(con.cellAt(31, 25).ch, ' ');
    con.moveTo(1, 3);
    writeCentered(con, std::string(30, 'x'));
    EXPECT_EQ(textAt(con, 24, 3, 32), " " + std::string(30, 'x') + " ");
    con.moveTo(5, 6);
    writeCentered(con, std::string(80, 'y'));  // column below 1: written from where the cursor stands
    EXPECT_EQ(con.cellAt(4, 6).ch, ' ');
    EXPECT_EQ(con.cellAt(5, 6).ch, 'y');
    EXPECT_EQ(con.cellAt(4, 7).ch, 'y');
}

TEST_F(Toolkit, WriteMarkupSwitchesTextColourOnly) {
    con.setBackColor(cyan);
    con.setTextColor(white);
    con.moveTo(20, 9);
    writeMarkup(con,
                "\x03"
                "14Sort \x03"
                "15..\x03xyZ");
    EXPECT_EQ(textAt(con, 20, 9, 8), "Sort ..Z");
    EXPECT_EQ(attrAt(con, 20, 9), attr(yellow, cyan));
    EXPECT_EQ(attrAt(con, 25, 9), attr(white, cyan));
    EXPECT_EQ(attrAt(con, 27, 9), attr(black, cyan)) << "a mark without digits gives black";
    EXPECT_EQ(con.cursorX(), 28);
}

TEST(FormatThousands, GroupsOfThreeFromTheRight) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {389999, "389,999"},
        {1234567890, "1,234,567,890"},
        {2147483647, "2,147,483,647"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(formatThousands(n), text) << n;
}

TEST_F(Toolkit, CellHelpers) {
    fillShade();
    recolorCell(con, 80, 3, yellow, red);
    EXPECT_EQ(con.cellAt(80, 3), (Cell{shade, attr(yellow, red)}));
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 4);

    highlightBar(con, 10, 27, 53);
    for (int x = 27; x <= 53; ++x) EXPECT_EQ(attrAt(con, x, 10), attr(black, lightGrey));
    EXPECT_EQ(attrAt(con, 26, 10), attr(lightGrey, blue));
    unhighlightBar(con, 10, 27, 53, black, magenta);
    EXPECT_EQ(con.cellAt(40, 10), (Cell{shade, attr(black, magenta)}));

    drawMarkers(con, 13, 8, 5, 17, 16);
    EXPECT_EQ(con.cellAt(12, 8), (Cell{17, attr(white, black)}));
    EXPECT_EQ(con.cellAt(18, 8), (Cell{16, attr(white, black)}));
    eraseMarkers(con, 13, 8, 5);
    EXPECT_EQ(con.cellAt(12, 8), (Cell{' ', attr(black, black)}));
    EXPECT_EQ(con.cellAt(18, 8), (Cell{' ', attr(black, black)}));

    hideCursor(con);
    EXPECT_FALSE(con.cursorVisible());
    EXPECT_EQ(con.cursorStart(), 32);
    showCursor(con);
    EXPECT_TRUE(con.cursorVisible());
    EXPECT_EQ(con.cursorStart(), 6);
    EXPECT_EQ(con.cursorEnd(), 7);
}

}  // namespace
}  // namespace doduv::test
