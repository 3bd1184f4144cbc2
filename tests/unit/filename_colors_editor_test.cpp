// The filename colours editor through the main menu: its windows over the title
// screen, the grid for hand-written short texts, cursor wraps, clear, edit through
// the "Edit Extension" window and the picker, and the way back. Its help window:
// help_windows_test.cpp; the grid's cell mapping and moves: grid_cursor_test.cpp.
#include "editors/filename_colors_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen/line_field.h"
#include "support/config_fixture.h"
#include "support/editor_run.h"
#include "support/frame_text.h"

namespace doduv::test {
namespace {

// Byte 0xC4 is the horizontal line of code page 437. The hex escape ends at '>' because that is no
// hex digit; a digit or a letter A to F there would be read as part of the escape.
const std::string emptyMark = "<\xC4>";
constexpr uint8_t markerAttr = attr(white, black);

// Down twice, Enter on "Filename Colors"; setup fills in the table first.
struct FilenameRun : EditorRun {
    // The base class gets the menu keys and the editor keys separately, so after(0) is the
    // editor's opening screen whatever the menu needed. The editor keys must include the Escape
    // that closes the editor.
    explicit FilenameRun(const std::string& editorKeys, const std::function<void(Settings&)>& setup = {})
        : EditorRun(key::down + key::down, editorKeys, withSetup(setup)) {}
    // Static because it runs while the base class's arguments are still being built, before there
    // is an object to call a member on. Tests also call it to rebuild the starting settings for a
    // comparison.
    static Settings withSetup(const std::function<void(Settings&)>& setup) {
        Settings s;
        // Calling an empty std::function throws, and the default setup is an empty one.
        if (setup) setup(s);
        return s;
    }
};

// Both of these helpers recognise a window by its words at a fixed place on the screen, so they
// hold only while the window stays at that position.
bool showsPicker(const Screenshot& s) { return s.text(35, 16, 12) == "Select Color"; }
bool showsEditWindow(const Screenshot& s) { return s.text(28, 14, 21) == "Enter New Extension: "; }

// '◄' and '►' frame entry n, and no other grid cell holds either.
void expectCursorOn(const Screenshot& s, int n) {
    // The cell depends on the entry number alone, not on where the entry's text was drawn; a short
    // text can move its neighbours away from their cells.
    const GridCell at = extensionCell(n);
    // The scan covers the whole grid, from entry 1's left marker at column 12 to entry 6's right
    // marker at column 68, so a marker left behind by an earlier move fails too.
    for (int y = 8; y <= 12; ++y)
        for (int x = 12; x <= 68; ++x) {
            // Entry 1 has column 13, so '◄' (17) belongs at 12 and '►' (16) at 18, leaving five
            // cells for the text between them.
            const bool left = x == at.column - 1 && y == at.row;
            const bool right = x == at.column + 5 && y == at.row;
            if (left || right)
                EXPECT_EQ(s.at(x, y), (Cell{uint8_t(left ? 17 : 16), markerAttr})) << x << "," << y;
            else
                EXPECT_TRUE(s.at(x, y).ch != 17 && s.at(x, y).ch != 16) << "stray marker at " << x << "," << y;
        }
}

// clang-format off
const Legend editorColours = {
    {'g', attr(lightGrey, blue)},       // the title screen's shade
    {'s', attr(darkGrey, black)},       // a shadow, and the empty-entry mark
    {'R', attr(lightRed, red)},         // the grid window's frame
    {'Y', attr(yellow, red)},           // its title
    {'k', attr(lightRed, black)},       // its inside, cleared to black
    {'m', attr(lightMagenta, black)},   // "<DIR>" in its new-file colour, 13
    {'W', markerAttr},                  // the cursor markers
    {'C', attr(lightCyan, cyan)},       // the "Commands" frame and fill
    {'y', attr(yellow, cyan)},          // its title
    {'K', attr(black, cyan)},           // the key names
    {'w', attr(white, cyan)},           // the words around them
    {'M', attr(lightMagenta, magenta)}, // the "Edit Extension" frame and fill
    {'V', attr(white, magenta)},        // its title and the entry's text
    {'l', attr(yellow, magenta)},       // its prompt
};
// clang-format on

struct OpenedOnTheNewFileTable : ::testing::Test {
    // One Escape and nothing else: after(0) is the editor as it opened. GoogleTest builds the
    // fixture anew for each test, so neither test sees the other's run.
    FilenameRun run{key::escape};
};

// The rectangle is inclusive: columns 10 to 72 and rows 6 to 15 make 63 by 10 cells. The first
// picture holds the characters, the second a legend letter for each cell's colours. The shadow
// lies two columns right and one row down, and keeps the '▒' beneath it while changing its colour.
TEST_F(OpenedOnTheNewFileTable, GridWindowWithTheCursorOnEntryOne) {
    // The menu is gone: the title screen's shade shows below the window where the menu was.
    // clang-format off
    EXPECT_FRAME(run.after(0).cells, {10, 6, 72, 15}, editorColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔════════════════[ Extensions And Colors ]════════════════╗▒▒▒\n"
        "▒║◄<DIR>►     <─>       <─>       <─>       <─>       <─>  ║▒▒▒\n"
        "▒║  <─>       <─>       <─>       <─>       <─>       <─>  ║▒▒▒\n"
        "▒║  <─>       <─>       <─>       <─>       <─>       <─>  ║▒▒▒\n"
        "▒║  <─>       <─>       <─>       <─>       <─>       <─>  ║▒▒▒\n"
        "▒║  <─>       <─>       <─>       <─>       <─>       <─>  ║▒▒▒\n"
        "▒╚═════════════════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gRRRRRRRRRRRRRRRRRRRYYYYYYYYYYYYYYYYYYYYYRRRRRRRRRRRRRRRRRRRggg\n"
        "gRWmmmmmWkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkRssg\n"
        "gRkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkRssg\n"
        "gRkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkRssg\n"
        "gRkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkRssg\n"
        "gRkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkkkkkkssskkRssg\n"
        "gRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
    EXPECT_EQ(run.after(0).savesHeld, 2u);
}

// The colour picture tells apart blanks that look alike in the text: those written with the words
// are 'w', the untouched fill is 'C'. In a key name only the letters are black; its angle brackets
// are white like the words.
TEST_F(OpenedOnTheNewFileTable, CommandsWindow) {
    // clang-format off
    EXPECT_FRAME(run.after(0).cells, {14, 15, 68, 20}, editorColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔══════════════════[ Commands ]═══════════════════╗▒▒▒\n"
        "▒║  <ENTER> = Edit   <C> = Clear    <ESC> = Quit   ║▒▒▒\n"
        "▒╚═════════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gCCCCCCCCCCCCCCCCCCCCCyyyyyyyyCCCCCCCCCCCCCCCCCCCCCCggg\n"
        "gCCCwKKKKKwwwwwwwwCCCwKwwwwwwwwwCCCCwKKKwwwwwwwwCCCCssg\n"
        "gCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
}

TEST(FilenameColors, EditExtensionWindowShowsTheEntrysTextWithTheCursorInTheField) {
    // Right and Down lead from entry 1 to entry 8, one row down in the second column. Of the two
    // Escapes, the first leaves the field and the second the editor.
    FilenameRun run(key::right + key::down + key::enter + key::escape + key::escape, [](Settings& s) {
        s.entry(8) = {"BAT  ", cyan};
    });
    // An arrow key counts as two steps and other keys as one, so Right, Down and Enter make 2 + 2
    // + 1 = 5.
    const Screenshot& field = run.after(5);  // the field's first read
    // Without this check, a cursor that had been visible all along would pass the test below that
    // the field turns it on.
    ASSERT_FALSE(run.after(0).cursorVisible) << "the editor must start with the cursor hidden";
    // The window covers the grid's last row from below and the "Commands" box takes its shadow.
    // clang-format off
    EXPECT_FRAME(field.cells, {22, 12, 59, 17}, editorColours,
        "  <─>       <─>       <─>       <─>   \n"
        "═┌───────[ Edit Extension ]───────┐═══\n"
        "▒│    Enter New Extension: BAT    │▒▒▒\n"
        "▒└────────────────────────────────┘▒▒▒\n"
        "════════════[ Commands ]══════════════\n"
        "ER> = Edit   <C> = Clear    <ESC> = Qu\n",
        "kkssskkkkkkkssskkkkkkkssskkkkkkkssskkk\n"
        "RMMMMMMMMMMVVVVVVVVVVVVVVMMMMMMMMMMRRR\n"
        "sMMMMMlllllllllllllllllllllVVVVVMMMsss\n"
        "gMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMssg\n"
        "CCCssssssssssssssssssssssssssssssssssC\n"
        "KKwwwwwwwwCCCwKwwwwwwwwwCCCCwKKKwwwwww\n");
    // clang-format on
    EXPECT_TRUE(field.cursorVisible);
    // The prompt starts at column 28 and is 21 characters long, so the field begins at 28 + 21 =
    // 49.
    EXPECT_EQ(field.cursorX, 49);
    EXPECT_EQ(field.cursorY, 14);
    // The menu holds one saved screen, the editor a second and this window the third.
    EXPECT_EQ(field.savesHeld, 3u);
}

TEST(FilenameColors, AShortTextShiftsTheRestOfItsRowButNotTheCursorCells) {
    // "C" is one character where the other texts have five, so what follows it in the row moves
    // left by 5 - 1 = 4 columns. Entry 3 goes from 34 to 30.
    FilenameRun run(key::right + key::right + key::escape, [](Settings& s) {
        s.entry(2) = {"C", yellow};
        s.entry(3) = {"BAT  ", lightGreen};
        s.entry(7) = {"EXE  ", 17};
    });
    const Screenshot& s = run.after(0);
    EXPECT_EQ(s.at(24, 8), (Cell{'C', attr(yellow, black)}));
    EXPECT_TRUE(shows(s, 30, 8, "BAT  ", attr(lightGreen, black)));  // four columns left of 34
    // Entries 4 and 6 move from 44 to 40 and from 64 to 60. The shift stays at four because the
    // full-width and empty entries in between add nothing to it.
    EXPECT_EQ(s.text(40, 8, 3), emptyMark);
    EXPECT_EQ(s.text(60, 8, 3), emptyMark);
    // Colour 17 is 16 + 1: colour 1, blue, with the extra flag of attr set.
    EXPECT_TRUE(shows(s, 14, 9, "EXE  ", attr(blue, black, true)));  // the next row is not shifted
    // The markers stay on the fixed cells although entry 3's text has moved. Each Right takes two
    // steps, hence after(2) and after(4).
    expectCursorOn(run.after(2), 2);
    expectCursorOn(run.after(4), 3);
}

// Each case starts on entry 1 of a fresh run and looks at the last editor screen, before the
// closing Escape takes it away.
TEST(FilenameColors, CursorMovesAndWraps) {
    const std::string r = key::right, l = key::left, u = key::up, d = key::down;
    const auto times = [](const std::string& k, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += k;
        return s;
    };
    // The grid has five rows of six. Right adds one and runs on into the next row; Down adds six
    // and, from the bottom row, goes to the top of the next column, so 25 leads to 2 and 30 to 1.
    // Left and Up undo these moves. In "m6p2" two rights and two downs give 1 + 2 + 12 = 15;
    // "hH8k4K" goes up three times, 30, 24, 18, then left three times to 15.
    const struct {
        const char* name;
        std::string keys;
        int entry;
    } cases[] = {
        {"Right on 1", r, 2},
        {"Right on 6", times(r, 6), 7},
        {"Right on 30", l + r, 1},
        {"Left on 1", l, 30},
        {"Left on 7", times(r, 6) + l, 6},
        {"Left on 2", r + l, 1},
        {"Down on 1", d, 7},
        {"Down on 25", times(d, 5), 2},
        {"Down on 30", l + d, 1},
        {"Up on 1", u, 30},
        {"Up on 2", r + u, 25},
        {"Up on 7", d + u, 1},
        {"Down through all thirty", times(d, 30), 1},
        {"Right through all thirty", times(r, 30), 1},
        {"letters and digits", "m6p2", 15},
        {"lower and upper back", "hH8k4K", 15},
        {"other keys do nothing", "x;Z", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilenameRun run(c.keys + key::escape);
        expectCursorOn(run.atEnd(), c.entry);
    }
}

TEST(FilenameColors, ClearOnEntryOneChangesNothing) {
    // Entry 2 is filled so that a clear landing on the neighbouring entry would show as well.
    const auto setup = [](Settings& s) { s.entry(2) = {"EXE  ", yellow}; };
    FilenameRun run("cC" + key::escape, setup);
    // The comparison takes in the whole settings, not just entry 1.
    EXPECT_EQ(run.settings(), FilenameRun::withSetup(setup));
    EXPECT_TRUE(sameCells(run.atEnd().cells, run.after(0).cells));
}

TEST(FilenameColors, ClearEmptiesAnEntryAtOnce) {
    FilenameRun run(key::right + "c" + key::escape, [](Settings& s) { s.entry(2) = {"EXE  ", yellow}; });
    // Text and colour both go, with one key and no question asked.
    EXPECT_EQ(run.settings().entry(2), (ExtColorEntry{"", 0}));
    const Screenshot& s = run.atEnd();
    EXPECT_TRUE(shows(s, 24, 8, emptyMark, attr(darkGrey, black)));
    expectCursorOn(s, 2);
}

TEST(FilenameColors, EnterOnEntryOneGoesStraightToThePicker) {
    // The picker opens on the entry's own colour, 13, so one Right makes it 14. The text "<DIR>"
    // stays as it was.
    FilenameRun run(key::enter + key::right + key::enter + key::escape);
    EXPECT_EQ(run.settings().entry(1), (ExtColorEntry{"<DIR>", 14}));
    EXPECT_TRUE(showsPicker(run.after(1)));
    // Looking at every recorded screen also catches a window that opened and closed again between
    // two checked steps.
    for (const Screenshot& s : run.screens.all()) EXPECT_FALSE(showsEditWindow(s));
    // The edit window never opened: rows 13-15 are as the editor drew them.
    EXPECT_TRUE(sameCells(run.after(1).cells, run.after(0).cells, 13, 15));
    EXPECT_EQ(run.atEnd().at(13, 8).attr, attr(yellow, black));
}

TEST(FilenameColors, TypingExeThenAColourStoresBoth) {
    // Entry 2, Enter, "exe" ends the field; the picker starts on colour 1, thirteen Rights make 14.
    const std::string pick(13, '6');
    // The third letter ends the field without Enter, so the next key already belongs to the
    // picker. '6' stands in for Right there and takes one step instead of two.
    FilenameRun run(key::right + key::enter + "exe" + pick + key::enter + key::escape);
    // The stored text is in upper case and filled up with blanks to five characters.
    EXPECT_EQ(run.settings().entry(2), (ExtColorEntry{"EXE  ", 14}));

    ASSERT_FALSE(run.after(0).cursorVisible) << "the editor must start with the cursor hidden";
    const Screenshot& field = run.after(3);  // the field's first read
    EXPECT_TRUE(showsEditWindow(field));
    EXPECT_TRUE(field.cursorVisible);
    EXPECT_EQ(field.cursorX, 49);
    EXPECT_EQ(field.cursorY, 14);
    // Two letters after step 3 is step 5. They show in upper case as they are typed, and the
    // cursor stands at 49 + 2 = 51.
    EXPECT_TRUE(shows(run.after(5), 49, 14, "EX", attr(white, magenta)));
    EXPECT_EQ(run.after(5).cursorX, 51);

    // The picker opens on the editor screen, with the edit window gone and the cursor hidden.
    const Screenshot& picker = run.after(6);
    EXPECT_TRUE(showsPicker(picker));
    EXPECT_FALSE(picker.cursorVisible);
    // after(2) is the grid with the cursor already on entry 2 but before Enter, so equal rows mean
    // the edit window left nothing behind.
    EXPECT_TRUE(sameCells(picker.cells, run.after(2).cells, 13, 15));

    const Screenshot& s = run.atEnd();
    EXPECT_TRUE(shows(s, 24, 8, "EXE", attr(yellow, black)));
    EXPECT_EQ(s.at(27, 8).ch, ' ');  // the fifth cell holds the right marker
    expectCursorOn(s, 2);
}

TEST(FilenameColors, EnterOnTheFieldKeepsTheTextAndOnlyTheColourChanges) {
    // The first Enter opens the field, the second accepts its text and the third takes the colour.
    // The picker starts on the entry's cyan, and one Right leads to red.
    FilenameRun run(key::right + key::down + key::enter + key::enter + key::right + key::enter + key::escape,
                    [](Settings& s) {
                        s.entry(8) = {"BAT  ", cyan};
                    });
    EXPECT_EQ(run.settings().entry(8), (ExtColorEntry{"BAT  ", red}));
}

TEST(FilenameColors, ABlankThenALetterIsStored) {
    FilenameRun run(key::right + key::enter + " a" + key::enter + key::enter + key::escape);
    // The leading blank is kept, and blanks fill the text up to five characters. Colour 1 is where
    // the picker opens for an entry whose colour is 0.
    EXPECT_EQ(run.settings().entry(2), (ExtColorEntry{" A   ", 1}));
}

TEST(FilenameColors, TextsThatAreNotValidDropTheEdit) {
    // A text of nothing but blanks, an empty one and an Escape all end the edit before the picker.
    // Typing replaces the old text, so a single blank does not leave part of "BAT" behind. The
    // case with three blanks has no Enter because the third character ends the field by itself.
    const struct {
        const char* name;
        ExtColorEntry entry;
        std::string field;
    } cases[] = {
        {"one blank", {"BAT  ", cyan}, " " + key::enter},
        {"two blanks", {"BAT  ", cyan}, "  " + key::enter},
        {"three blanks end the field", {"BAT  ", cyan}, "   "},
        {"Escape at once", {"BAT  ", cyan}, key::escape},
        {"Escape after typing", {"BAT  ", cyan}, "ex" + key::escape},
        {"Enter on an empty entry", {"", 0}, key::enter},
        {"Enter on a hand-written blank", {"  ", 4}, key::enter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Had the picker opened, the closing Escape would go to it and the keys run out.
        FilenameRun run(key::right + key::enter + c.field + key::escape, [&](Settings& s) { s.entry(2) = c.entry; });
        // Even the hand-written two blanks stay exactly as they were, neither padded nor cleared.
        EXPECT_EQ(run.settings().entry(2), c.entry);
        for (const Screenshot& s : run.screens.all()) EXPECT_FALSE(showsPicker(s));
        EXPECT_TRUE(sameCells(run.atEnd().cells, run.after(2).cells));
    }
}

TEST(FilenameColors, EscapeInThePickerKeepsTextAndColour) {
    // The typed text is held back until a colour is chosen: the first Escape closes the picker and
    // drops both, the second closes the editor.
    FilenameRun run(key::right + key::enter + "exe" + key::right + key::escape + key::escape, [](Settings& s) {
        s.entry(2) = {"BAT  ", cyan};
    });
    EXPECT_EQ(run.settings().entry(2), (ExtColorEntry{"BAT  ", cyan}));
    EXPECT_TRUE(shows(run.atEnd(), 24, 8, "BAT", attr(cyan, black)));
}

TEST(FilenameColors, ColourZeroIsBlackOnBlackYetEditable) {
    const auto setup = [](Settings& s) { s.entry(2) = {"BAT  ", 0}; };
    FilenameRun cleared(key::right + "c" + key::escape, setup);
    // The characters are on the screen, but in black on black; only the markers show where the
    // cursor is.
    EXPECT_TRUE(shows(cleared.after(0), 24, 8, "BAT  ", attr(black, black)));
    expectCursorOn(cleared.after(2), 2);
    EXPECT_EQ(cleared.settings().entry(2), (ExtColorEntry{"", 0}));

    FilenameRun edited(key::right + key::enter + key::enter + key::enter + key::escape, setup);
    // Accepting both windows unchanged still turns colour 0 into 1, because the picker opens on 1
    // for it.
    EXPECT_EQ(edited.settings().entry(2), (ExtColorEntry{"BAT  ", 1}));
    EXPECT_EQ(edited.atEnd().at(24, 8).attr, attr(blue, black));
}

TEST(FilenameColors, EscapeReturnsToTheMainMenuExactlyAsItWas) {
    // Right, 'c' and Escape take 2 + 1 + 1 = 4 steps, so after(4) is the menu waiting for its next
    // key.
    FilenameRun run(key::right + "c" + key::escape);
    // Shows that the screen used for the comparison really is the menu.
    EXPECT_EQ(run.menuBefore().text(33, 14, 15), "Filename Colors");
    const Screenshot& menu = run.after(4);
    EXPECT_TRUE(sameCells(menu.cells, run.menuBefore().cells));
    EXPECT_EQ(menu.savesHeld, 1u);
}

TEST(FilenameColors, EditingAnEntryOffTheGridIsAnInternalError) {
    // Each position just misses a cell: one column to either side of entry 1's 13, one step of ten
    // beyond entry 6's 63, the rows above and below the grid, and the screen's corner.
    const struct { int16_t column, row; } cells[] = {{14, 8}, {12, 8}, {73, 8}, {13, 7}, {13, 13}, {0, 0}};
    for (const auto& c : cells) {
        TestProgram t;
        const ProgramExit e = stopOf([&] { editExtEntry(t.program, c.column, c.row, false); });
        EXPECT_EQ(e.code, internalErrorExit);
        EXPECT_EQ(e.message, "doduv: internal error: no extension entry at column " + std::to_string(c.column) +
                                 ", row " + std::to_string(c.row));
        // No saved screen is held, so the position is checked before the window saves what lies
        // under it.
        EXPECT_EQ(t.program.saves.held(), 0u) << "nothing is drawn first";
    }
}

}  // namespace
}  // namespace doduv::test
