// Windows, saves and text helpers, checked cell by cell at the positions they define.
#include <gtest/gtest.h>

#include "screen/boxes.h"
#include "screen/cell_helpers.h"
#include "screen/program_exit.h"
#include "screen/screen_save.h"
#include "screen/screen_text.h"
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

TEST_F(Toolkit, MainMenuBoxAsDrawn) {
    fillShade();
    drawBox(con, doubleFrame, 25, 8, 55, 18, lightMagenta, magenta, yellow, "Main Menu", true, true);
    const uint8_t frame = attr(lightMagenta, magenta);
    EXPECT_EQ(con.cellAt(25, 8), (Cell{201, frame}));
    EXPECT_EQ(con.cellAt(55, 8), (Cell{187, frame}));
    EXPECT_EQ(con.cellAt(25, 18), (Cell{200, frame}));
    EXPECT_EQ(con.cellAt(55, 18), (Cell{188, frame}));
    for (int x = 26; x <= 33; ++x) EXPECT_EQ(con.cellAt(x, 8), (Cell{205, frame})) << x;
    for (int x = 47; x <= 54; ++x) EXPECT_EQ(con.cellAt(x, 8), (Cell{205, frame})) << x;
    EXPECT_EQ(con.cellAt(34, 8), (Cell{'[', frame}));
    EXPECT_EQ(con.cellAt(35, 8), (Cell{' ', frame}));
    EXPECT_EQ(textAt(con, 36, 8, 9), "Main Menu");
    for (int x = 36; x <= 44; ++x) EXPECT_EQ(attrAt(con, x, 8), attr(yellow, magenta));
    EXPECT_EQ(con.cellAt(45, 8), (Cell{' ', frame}));
    EXPECT_EQ(con.cellAt(46, 8), (Cell{']', frame}));
    for (int y = 9; y <= 17; ++y) {
        EXPECT_EQ(con.cellAt(25, y), (Cell{186, frame}));
        EXPECT_EQ(con.cellAt(55, y), (Cell{186, frame}));
        for (int x = 26; x <= 54; ++x) ASSERT_EQ(con.cellAt(x, y), (Cell{' ', frame})) << x << "," << y;
    }
    // The shadow darkens what is there and keeps its characters.
    const Cell shadow{shade, attr(darkGrey, black)};
    for (int x = 27; x <= 57; ++x) EXPECT_EQ(con.cellAt(x, 19), shadow) << x;
    EXPECT_EQ(con.cellAt(26, 19), (Cell{shade, attr(lightGrey, blue)}));
    EXPECT_EQ(con.cellAt(58, 19), (Cell{shade, attr(lightGrey, blue)}));
    for (int y = 9; y <= 18; ++y) {
        EXPECT_EQ(con.cellAt(56, y), shadow) << y;
        EXPECT_EQ(con.cellAt(57, y), shadow) << y;
    }
    EXPECT_EQ(con.cellAt(56, 8), (Cell{shade, attr(lightGrey, blue)}));
    EXPECT_EQ(con.textAttr(), attr(yellow, magenta));
}

TEST_F(Toolkit, EvenRemainderPutsTheLongerRunOnTheRight) {
    drawBox(con, doubleFrame, 10, 6, 70, 18, white, lightGrey, yellow, "Help", true, false);
    EXPECT_EQ(rowText(con, 6).substr(9, 61),
              "\xC9" + std::string(25, '\xCD') + "[ Help ]" + std::string(26, '\xCD') + "\xBB");
}

TEST_F(Toolkit, EmptyTitleUnbrokenEdgeAndShadowColoursLeftCurrent) {
    drawBox(con, singleFrame, 5, 5, 20, 9, lightGreen, green, yellow, "", true, true);
    EXPECT_EQ(textAt(con, 5, 5, 16), "\xDA" + std::string(14, '\xC4') + "\xBF");
    EXPECT_EQ(textAt(con, 5, 9, 16), "\xC0" + std::string(14, '\xC4') + "\xD9");
    EXPECT_EQ(con.cellAt(5, 7).ch, 179);
    EXPECT_EQ(con.textAttr(), attr(darkGrey, black));
}

TEST_F(Toolkit, UnfilledBoxIsBlackInsideButFramedInItsColour) {
    fillShade();
    drawBox(con, doubleFrame, 3, 4, 77, 16, lightGreen, green, white, "Sample Screen", false, true);
    for (int y = 5; y <= 15; ++y)
        for (int x = 4; x <= 76; ++x)
            ASSERT_EQ(con.cellAt(x, y), (Cell{' ', attr(lightGreen, black)})) << x << "," << y;
    EXPECT_EQ(attrAt(con, 3, 10), attr(lightGreen, green));
    const int a = roundHalfAway(77 - 3 - 15, 2) + 3 - 1;  // the '[' column
    EXPECT_EQ(con.cellAt(a, 4), (Cell{'[', attr(lightGreen, green)}));
    EXPECT_EQ(con.cellAt(a + 1, 4), (Cell{' ', attr(lightGreen, green)}));
    EXPECT_EQ(textAt(con, a + 2, 4, 13), "Sample Screen");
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
        EXPECT_NE(e.message.find("out of memory"), std::string::npos);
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
