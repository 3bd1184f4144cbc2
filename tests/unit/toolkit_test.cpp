// Boxes, saves and text helpers at the positions they define. The windows of the
// screens are whole-frame tests of drawBox in each screen's own test.
#include <gtest/gtest.h>

#include "ending/program_exit.h"
#include "screen/boxes.h"
#include "screen/cell_helpers.h"
#include "screen/screen_save.h"
#include "screen/screen_text.h"
#include "support/frame_text.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

// These tests check the drawing and text helpers by what they leave in a Console: cells, cursor
// and current colours. Most start from a screen full of shade characters, so that a cell painted
// by mistake, or one recoloured with its character kept, can be told apart. drawBox is also
// compared with a slow reference that paints the same box one character at a time. The save tests
// take several copies on one stack and release them in order, and the others check centring,
// markup, number grouping, bars, markers and the cursor.
constexpr uint8_t shade = 177;

// The console holds on to the terminal it is built with, so terminal must be declared first.
struct Toolkit : ::testing::Test {
    ScriptedTerminal terminal;
    Console con{terminal};
    // Writes the cells directly, which leaves the cursor where it was, and leaves light grey on
    // blue as the current colours.
    void fillShade() {
        con.setTextColor(lightGrey);
        con.setBackColor(blue);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) con.cellAt(x, y) = Cell{shade, attr(lightGrey, blue)};
    }
};

// The screens' own windows are whole-frame tests of drawBox; these are the cases none of them shows.
TEST_F(Toolkit, BoxLeavesTheTitleColoursCurrentAndTheCursorAfterTheTitle) {
    // The title "Main Menu" starts at column 36: 55 - 25 - 11 = 19, halved and rounded to 10, plus
    // 25 - 1 gives 34 for the bracket, and the text comes two further on. Its nine letters end at
    // 44, so the cursor stands at 45.
    fillShade();
    drawBox(con, doubleFrame, 25, 8, 55, 18, {lightMagenta, magenta, yellow}, "Main Menu", true, true);
    EXPECT_EQ(con.textAttr(), attr(yellow, magenta));
    EXPECT_EQ(con.cursorX(), 45);
    EXPECT_EQ(con.cursorY(), 8);
}

TEST_F(Toolkit, EmptyTitleUnbrokenEdgeAndShadowColoursLeftCurrent) {
    fillShade();
    // With no title the shadow is painted last, so its colours are the ones left current. The
    // shadow falls two columns right and one row down, and only recolours: the shade characters
    // remain.
    drawBox(con, singleFrame, 5, 5, 20, 9, {lightGreen, green, yellow}, "", true, true);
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

// drawBox as its rules state it: every cell through moveTo and putChar, in their order.
void boxCellByCell(Console& con, int16_t style, int x1, int y1, int x2, int y2, BoxColors colors,
                   std::string_view title, bool fillInside, bool shadow) {
    // Any style other than doubleFrame draws the single frame.
    const bool dbl = style == doubleFrame;
    const uint8_t topLeft = dbl ? 201 : 218, topRight = dbl ? 187 : 191, bottomLeft = dbl ? 200 : 192;
    const uint8_t bottomRight = dbl ? 188 : 217, horizontal = dbl ? 205 : 196, vertical = dbl ? 186 : 179;
    const int n = int(title.size());
    // a and b are the columns of the brackets, with a blank between each and the title.
    // Coordinates may run backwards: for x1 = 30, x2 = 20 and a title of one letter, -13 halves to
    // -7, so a is 22. With no title they are not used.
    const int a = n > 0 ? roundHalfAway(x2 - x1 - (n + 2), 2) + x1 - 1 : 0, b = a + n + 3;
    // A move off the screen is ignored, and the character then lands wherever the cursor stands,
    // so the order of these calls is part of the result.
    auto put = [&](int x, int y, uint8_t ch) {
        con.moveTo(int16_t(x), int16_t(y));
        con.putChar(ch);
    };
    con.setTextColor(colors.frame);
    con.setBackColor(colors.back);
    // The corners are tested before the title, so a box one column wide gets its left corner only.
    // If x2 is less than x1 no cell is drawn here.
    for (int x = x1; x <= x2; ++x)
        put(x, y1,
            x == x1                    ? topLeft
            : x == x2                  ? topRight
            : n == 0 || x < a || x > b ? horizontal
            : x == a                   ? '['
            : x == b                   ? ']'
                                       : ' ');
    for (int y = y1 + 1; y < y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            if (x == x1 || x == x2) {
                put(x, y, vertical);
                continue;
            }
            // An inside that is not filled is still written, as blanks on black; the frame's
            // background must be set again before the right edge is drawn.
            if (!fillInside) con.setBackColor(black);
            put(x, y, ' ');
            con.setBackColor(colors.back);
        }
    // Comes after the sides, because a box ending at (80, 25) scrolls the screen with its last
    // character and moves everything drawn before it.
    for (int x = x1; x <= x2; ++x) put(x, y2, x == x1 ? bottomLeft : x == x2 ? bottomRight : horizontal);
    if (shadow) {
        // The bottom strip starts two columns in from the left edge and takes in the corner, so
        // the two columns on the right stop at y2.
        for (int x = x1 + 2; x <= x2 + 2; ++x) recolorCell(con, int16_t(x), int16_t(y2 + 1), darkGrey, black);
        for (int y = y1 + 1; y <= y2; ++y) {
            recolorCell(con, int16_t(x2 + 1), int16_t(y), darkGrey, black);
            recolorCell(con, int16_t(x2 + 2), int16_t(y), darkGrey, black);
        }
    }
    // The title goes last, over blanks already left for it in the top edge, and so decides the
    // final cursor and colours.
    if (n > 0) {
        con.setTextColor(colors.title);
        con.setBackColor(colors.back);
        con.moveTo(int16_t(a + 2), int16_t(y1));
        con.putText(title);
    }
}

// Boxes no screen draws, where writing a row at once could differ from cell by cell: one
// that ends in the last cell (which scrolls), off the screen's edges (where the moves are
// ignored and each cell lands at the cursor), one column wide, and inside out.
TEST_F(Toolkit, BoxesAtTheEdgesPaintAsCellByCell) {
    // The last two cases have their ends reversed, in x and in y.
    struct Case {
        int16_t style, x1, y1, x2, y2;
        const char* title;
        bool fillInside, shadow;
    } cases[] = {
        {doubleFrame, 25, 8, 55, 18, "Main Menu", false, true}, {singleFrame, 61, 20, 80, 25, "Edge", true, false},
        {doubleFrame, -3, 2, 10, 6, "Off", false, false},       {singleFrame, 70, 3, 85, 7, "Wide", true, false},
        {singleFrame, 10, 23, 30, 27, "Low", false, false},     {singleFrame, 40, 5, 40, 9, "", false, true},
        {singleFrame, 30, 5, 20, 9, "X", true, false},          {doubleFrame, 5, 9, 9, 5, "", true, true},
    };
    for (const Case& c : cases) {
        ScriptedTerminal t;
        // A new console for each case, given the same cells, cursor and colours as con, so that a
        // difference afterwards can only come from the drawing.
        Console want(t);
        fillShade();
        want.screenCells = con.screenCells;
        // The starting cursor matters: cells whose moves are ignored are written from there.
        want.moveTo(7, 7), con.moveTo(7, 7);
        want.setTextAttr(con.textAttr());
        // con is used for all the cases and its count keeps growing, so only the increase is
        // compared.
        const uint64_t writesBefore = con.writeCounts.direct;
        drawBox(con, c.style, c.x1, c.y1, c.x2, c.y2, {lightCyan, cyan, yellow}, c.title, c.fillInside, c.shadow);
        boxCellByCell(want, c.style, c.x1, c.y1, c.x2, c.y2, {lightCyan, cyan, yellow}, c.title, c.fillInside,
                      c.shadow);
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        EXPECT_EQ(con.screenCells, want.screenCells);
        EXPECT_EQ(con.cursorX(), want.cursorX());
        EXPECT_EQ(con.cursorY(), want.cursorY());
        EXPECT_EQ(con.textAttr(), want.textAttr());
        // Writing a row at once must still count as many direct writes as cell by cell.
        EXPECT_EQ(con.writeCounts.direct - writesBefore, want.writeCounts.direct);
    }
}

// Halves go away from zero on both sides: 8.5 gives 9 and -0.5 gives -1, where plain integer
// division would give 8 and 0.
TEST(RoundHalfAway, Examples) {
    EXPECT_EQ(roundHalfAway(17, 2), 9);
    EXPECT_EQ(roundHalfAway(-1, 2), -1);
    EXPECT_EQ(roundHalfAway(19, 2), 10);
    EXPECT_EQ(roundHalfAway(-3, 2), -2);
    EXPECT_EQ(roundHalfAway(4, 2), 2);
}

// Three saves are taken, of the plain screen, of the one with a bar, and of an empty one.
// Restoring the middle one with release must also free the one above it and leave the one below.
TEST_F(Toolkit, SaveStackReleasesLastInFirstOut) {
    ScreenSaveStack stack;
    ScreenSave background, menu, popup;
    fillShade();
    saveScreen(con, stack, background);
    highlightBar(con, 10, 27, 53);
    con.setTextColor(20);
    con.moveTo(1, 1);
    con.putChar('B');  // blinking, and a bar: both must come back
    // Kept apart from the stack, as the picture that the menu save has to bring back.
    const CellBuffer withBar = con.screenCells;
    saveScreen(con, stack, menu);
    con.clearScreen();
    saveScreen(con, stack, popup);
    EXPECT_EQ(stack.held(), 3u);

    // Sets a cursor and colour that differ from those at the time of the save, so a restore that
    // brought them back would show.
    con.moveTo(40, 12);
    con.setTextColor(white);
    restoreScreen(con, stack, menu, true);  // frees the pop-up save too
    EXPECT_EQ(con.screenCells, withBar);
    EXPECT_EQ(con.cursorX(), 40) << "the cursor is untouched";
    EXPECT_EQ(con.textAttr() & 0x0F, white) << "the colours are untouched";
    EXPECT_EQ(stack.held(), 1u);
    EXPECT_FALSE(menu.held());
    // This slot was freed along with the menu's, so using it is an error and not a restore of old
    // cells.
    EXPECT_THROW(restoreScreen(con, stack, popup, true), std::logic_error);

    // Without release the save stays held, so it can be restored again. Column 30 of row 10 was
    // inside the bar, and shows that this is the copy from before it.
    for (int i = 0; i < 2; ++i) {
        con.clearScreen();
        restoreScreen(con, stack, background, false);
        EXPECT_EQ(con.cellAt(30, 10), (Cell{shade, attr(lightGrey, blue)}));
    }
    EXPECT_EQ(stack.held(), 1u);
}

TEST_F(Toolkit, NoMemoryForASaveStopsWithItsCode) {
    ScreenSaveStack stack;
    // Stands in for an allocation that fails, which saveScreen must turn into a ProgramExit with a
    // code and a message.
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

// Only the row of the cursor counts, not its column. Seventeen characters start at column 32, with
// 31 columns free on the left and 32 on the right; thirty start at 25.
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
    // From column 5, 76 characters fill the row to column 80 and the other four run on into row 7,
    // columns 1 to 4.
    EXPECT_EQ(con.cellAt(4, 7).ch, 'y');
}

TEST_F(Toolkit, WriteMarkupSwitchesTextColourOnly) {
    con.setBackColor(cyan);
    con.setTextColor(white);
    con.moveTo(20, 9);
    // The literal is split because a hex escape takes in every hex digit after it: "\x0314" in one
    // piece would not be the mark followed by 14.
    writeMarkup(con,
                "\x03"
                "14Sort \x03"
                "15..\x03xyZ");
    // A mark takes the two characters after it, digits or not, so "xy" disappears and only the Z
    // is written. That makes eight cells, columns 20 to 27.
    EXPECT_EQ(textAt(con, 20, 9, 8), "Sort ..Z");
    EXPECT_EQ(attrAt(con, 20, 9), attr(yellow, cyan));
    EXPECT_EQ(attrAt(con, 25, 9), attr(white, cyan));
    EXPECT_EQ(attrAt(con, 27, 9), attr(black, cyan)) << "a mark without digits gives black";
    EXPECT_EQ(con.cursorX(), 28);
}

// Covers both sides of the first comma, 999 and 1,000, and the largest int32_t.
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
    // Recolouring writes the character again through the cursor, which moves on: after column 80
    // it stands at the start of the next row.
    recolorCell(con, 80, 3, yellow, red);
    EXPECT_EQ(con.cellAt(80, 3), (Cell{shade, attr(yellow, red)}));
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 4);

    // Both end columns belong to the bar. Taking it away does not bring back the old colours; the
    // caller gives them.
    highlightBar(con, 10, 27, 53);
    for (int x = 27; x <= 53; ++x) EXPECT_EQ(attrAt(con, x, 10), attr(black, lightGrey));
    EXPECT_EQ(attrAt(con, 26, 10), attr(lightGrey, blue));
    unhighlightBar(con, 10, 27, 53, black, magenta);
    EXPECT_EQ(con.cellAt(40, 10), (Cell{shade, attr(black, magenta)}));

    // The markers stand just outside the text: five columns from 13 end at 17, so they go to 12
    // and 18. Erasing needs the same column and width to find them.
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
