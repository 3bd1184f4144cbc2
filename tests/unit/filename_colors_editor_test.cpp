// The filename colours editor over the title screen: its windows and legend, the
// grid for the default table and for hand-written short texts, cursor wraps, clear,
// edit through the field and the picker, the help window, and the way back.
#include "editors/filename_colors_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen/line_field.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"
#include "support/editors_b_recorder.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

const std::string emptyMark = "<\xC4>";
constexpr uint8_t markerAttr = attr(white, black);

// Entry n's cursor cell, and the column its 5-character text starts at.
int cursorColumn(int n) { return 13 + 10 * ((n - 1) % 6); }
int entryRow(int n) { return 8 + (n - 1) / 6; }
int textColumn(int n) { return n == 1 ? 13 : cursorColumn(n) + 1; }

struct Editor {
    TestProgram t;
    std::vector<Frame> frames;
    Program& p = t.program;
    explicit Editor(const std::function<void(Settings&)>& setup = {}) {
        if (setup) setup(p.settings);
        drawTitleScreen(p);
        recordFrames(t, frames);
    }
    void run(std::string_view keys) {
        t.terminal.type(keys);
        editFilenameColors(p);
        EXPECT_EQ(t.terminal.keysLeft(), 0u);
        EXPECT_EQ(p.saves.held(), 1u) << "only the title screen's copy may stay";
    }
    const Frame& last() const { return frames.back(); }
};

bool showsPicker(const Frame& f) { return f.text(35, 16, 12) == "Select Color"; }
bool showsEditWindow(const Frame& f) { return f.text(28, 14, 21) == "Enter New Extension: "; }
bool showsHelp(const Frame& f) { return f.text(38, 6, 4) == "Help"; }

// '◄' and '►' frame entry n, and no other grid cell holds either.
void expectCursorOn(const Frame& f, int n) {
    for (int y = 8; y <= 12; ++y)
        for (int x = 12; x <= 68; ++x) {
            const bool left = x == cursorColumn(n) - 1 && y == entryRow(n);
            const bool right = x == cursorColumn(n) + 5 && y == entryRow(n);
            if (left || right)
                EXPECT_EQ(f.at(x, y), (Cell{uint8_t(left ? 17 : 16), markerAttr})) << x << "," << y;
            else
                EXPECT_TRUE(f.at(x, y).ch != 17 && f.at(x, y).ch != 16) << "stray marker at " << x << "," << y;
        }
}

TEST(FilenameColors, WindowsAndLegendAsDrawn) {
    Editor e;
    e.run("\x1b");
    const Frame& f = e.frames.at(0);
    const uint8_t grid = attr(lightRed, red);
    EXPECT_EQ(f.at(11, 7), (Cell{201, grid}));
    EXPECT_EQ(f.at(69, 7), (Cell{187, grid}));
    EXPECT_EQ(f.at(11, 13), (Cell{200, grid}));
    EXPECT_EQ(f.at(69, 13), (Cell{188, grid}));
    EXPECT_EQ(f.at(27, 7), (Cell{205, grid}));
    EXPECT_EQ(f.at(28, 7), (Cell{'[', grid}));
    EXPECT_EQ(f.text(30, 7, 21), "Extensions And Colors");
    EXPECT_EQ(f.at(30, 7).attr, attr(yellow, red));
    EXPECT_EQ(f.at(52, 7), (Cell{']', grid}));
    EXPECT_EQ(f.at(11, 10), (Cell{186, grid}));
    EXPECT_EQ(f.at(12, 9), (Cell{' ', attr(lightRed, black)}));   // the inside is black
    EXPECT_EQ(f.at(70, 14), (Cell{177, attr(darkGrey, black)}));  // the shadow on the shade

    const uint8_t legend = attr(lightCyan, cyan);
    EXPECT_EQ(f.at(15, 16), (Cell{201, legend}));
    EXPECT_EQ(f.at(65, 18), (Cell{188, legend}));
    EXPECT_EQ(f.text(36, 16, 8), "Commands");
    EXPECT_EQ(f.at(36, 16).attr, attr(yellow, cyan));
    EXPECT_EQ(f.text(18, 17, 44), "<ENTER> = Edit   <C> = Clear    <ESC> = Quit");
    for (int x = 16; x <= 64; ++x) {
        const bool keyName = (x >= 19 && x <= 23) || x == 36 || (x >= 51 && x <= 53);
        const bool word = (x >= 18 && x <= 31) || (x >= 35 && x <= 45) || (x >= 50 && x <= 61);
        const uint8_t want = keyName ? attr(black, cyan) : word ? attr(white, cyan) : legend;
        EXPECT_EQ(f.at(x, 17).attr, want) << x;
    }
}

TEST(FilenameColors, GridOfTheDefaultTable) {
    Editor e;
    e.run("\x1b");
    const Frame& f = e.frames.at(0);
    EXPECT_EQ(f.text(13, 8, 5), "<DIR>");
    for (int x = 13; x <= 17; ++x) EXPECT_EQ(f.at(x, 8).attr, attr(lightMagenta, black));
    for (int n = 2; n <= 30; ++n) {
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(f.text(textColumn(n), entryRow(n), 3), emptyMark);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.at(textColumn(n) + i, entryRow(n)).attr, attr(darkGrey, black));
    }
    expectCursorOn(f, 1);
    EXPECT_EQ(f.at(12, 8).ch, 17);
    EXPECT_EQ(f.at(18, 8).ch, 16);
}

TEST(FilenameColors, AShortTextShiftsTheRestOfItsRowButNotTheCursorCells) {
    Editor e([](Settings& s) {
        s.entry(2) = {"C", yellow};
        s.entry(3) = {"BAT  ", lightGreen};
        s.entry(7) = {"EXE  ", 17};
    });
    e.run(key::right + key::right + "\x1b");
    const Frame& f = e.frames.at(0);
    EXPECT_EQ(f.at(24, 8), (Cell{'C', attr(yellow, black)}));
    EXPECT_EQ(f.text(30, 8, 5), "BAT  ");  // four columns left of 34
    EXPECT_EQ(f.at(30, 8).attr, attr(lightGreen, black));
    EXPECT_EQ(f.text(40, 8, 3), emptyMark);
    EXPECT_EQ(f.text(60, 8, 3), emptyMark);
    EXPECT_EQ(f.text(14, 9, 5), "EXE  ");  // the next row is not shifted
    EXPECT_EQ(f.at(14, 9).attr, attr(blue, black, true));
    expectCursorOn(e.frames.at(2), 2);
    expectCursorOn(e.frames.at(4), 3);
}

TEST(FilenameColors, CursorMovesAndWraps) {
    const std::string r = key::right, l = key::left, u = key::up, d = key::down;
    const auto times = [](const std::string& k, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += k;
        return s;
    };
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
        Editor e;
        e.run(c.keys + "\x1b");
        expectCursorOn(e.last(), c.entry);
    }
}

TEST(FilenameColors, ClearOnEntryOneChangesNothing) {
    Editor e([](Settings& s) { s.entry(2) = {"EXE  ", yellow}; });
    const Settings before = e.p.settings;
    e.run("cC\x1b");
    EXPECT_EQ(e.p.settings, before);
    EXPECT_EQ(firstDifference(e.frames.at(0).cells, e.last().cells), "");
}

TEST(FilenameColors, ClearEmptiesAnEntryAtOnce) {
    Editor e([](Settings& s) { s.entry(2) = {"EXE  ", yellow}; });
    e.run(key::right + "c\x1b");
    EXPECT_EQ(e.p.settings.entry(2), (ExtColorEntry{"", 0}));
    const Frame& f = e.last();
    EXPECT_EQ(f.text(24, 8, 3), emptyMark);
    for (int x = 24; x <= 26; ++x) EXPECT_EQ(f.at(x, 8).attr, attr(darkGrey, black));
    expectCursorOn(f, 2);
}

TEST(FilenameColors, EnterOnEntryOneGoesStraightToThePicker) {
    Editor e;
    e.run(key::enter + key::right + key::enter + "\x1b");
    EXPECT_EQ(e.p.settings.entry(1), (ExtColorEntry{"<DIR>", 14}));
    ASSERT_EQ(e.frames.size(), 5u);
    EXPECT_TRUE(showsPicker(e.frames.at(1)));
    for (const Frame& f : e.frames) EXPECT_FALSE(showsEditWindow(f));
    // The edit window never opened: rows 13-15 are as the editor drew them.
    EXPECT_EQ(firstDifference(e.frames.at(0).cells, e.frames.at(1).cells, 13, 15), "");
    EXPECT_EQ(e.last().at(13, 8).attr, attr(yellow, black));
}

TEST(FilenameColors, TypingExeThenAColourStoresBoth) {
    Editor e;
    // Entry 2, Enter, "exe" ends the field; the picker starts on colour 1, thirteen Rights make 14.
    std::string pick;
    for (int i = 0; i < 13; ++i) pick += "6";
    e.run(key::right + key::enter + "exe" + pick + key::enter + "\x1b");
    EXPECT_EQ(e.p.settings.entry(2), (ExtColorEntry{"EXE  ", 14}));

    const Frame& field = e.frames.at(3);  // the field's first read
    const uint8_t window = attr(lightMagenta, magenta);
    EXPECT_EQ(field.at(23, 13), (Cell{218, window}));
    EXPECT_EQ(field.at(56, 15), (Cell{217, window}));
    EXPECT_EQ(field.text(33, 13, 14), "Edit Extension");
    EXPECT_EQ(field.at(33, 13).attr, attr(white, magenta));
    EXPECT_EQ(field.at(31, 13), (Cell{'[', window}));
    EXPECT_EQ(field.at(48, 13), (Cell{']', window}));
    EXPECT_TRUE(showsEditWindow(field));
    EXPECT_EQ(field.at(28, 14).attr, attr(yellow, magenta));
    EXPECT_EQ(field.at(27, 14), (Cell{' ', window}));
    EXPECT_TRUE(field.cursorVisible);
    EXPECT_EQ(field.cursorX, 49);
    EXPECT_EQ(field.cursorY, 14);
    const Frame& third = e.frames.at(5);
    EXPECT_EQ(third.at(49, 14), (Cell{'E', attr(white, magenta)}));
    EXPECT_EQ(third.at(50, 14), (Cell{'X', attr(white, magenta)}));

    // The picker opens on the editor screen, with the edit window gone and the cursor hidden.
    const Frame& picker = e.frames.at(6);
    EXPECT_TRUE(showsPicker(picker));
    EXPECT_FALSE(picker.cursorVisible);
    EXPECT_EQ(firstDifference(e.frames.at(2).cells, picker.cells, 13, 15), "");

    const Frame& f = e.last();
    EXPECT_EQ(f.text(24, 8, 4), "EXE ");  // the fifth cell holds the right marker
    for (int x = 24; x <= 26; ++x) EXPECT_EQ(f.at(x, 8).attr, attr(yellow, black));
    expectCursorOn(f, 2);
}

TEST(FilenameColors, FieldShowsTheCurrentTextAndEnterKeepsIt) {
    Editor e([](Settings& s) { s.entry(8) = {"BAT  ", cyan}; });
    e.run(key::right + key::down + key::enter + key::enter + key::right + key::enter + "\x1b");
    EXPECT_EQ(e.p.settings.entry(8), (ExtColorEntry{"BAT  ", red}));
    const Frame& field = e.frames.at(5);
    EXPECT_EQ(field.text(49, 14, 5), "BAT  ");
    EXPECT_EQ(field.at(49, 14).attr, attr(white, magenta));
}

TEST(FilenameColors, ABlankThenALetterIsStored) {
    Editor e;
    e.run(key::right + key::enter + " a" + key::enter + key::enter + "\x1b");
    EXPECT_EQ(e.p.settings.entry(2), (ExtColorEntry{" A   ", 1}));
}

TEST(FilenameColors, TextsThatAreNotValidDropTheEdit) {
    const struct {
        const char* name;
        ExtColorEntry entry;
        std::string field;
    } cases[] = {
        {"one blank", {"BAT  ", cyan}, " \r"},
        {"two blanks", {"BAT  ", cyan}, "  \r"},
        {"three blanks end the field", {"BAT  ", cyan}, "   "},
        {"Escape at once", {"BAT  ", cyan}, "\x1b"},
        {"Escape after typing", {"BAT  ", cyan}, "ex\x1b"},
        {"Enter on an empty entry", {"", 0}, "\r"},
        {"Enter on a hand-written blank", {"  ", 4}, "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e([&](Settings& s) { s.entry(2) = c.entry; });
        // Had the picker opened, the closing Escape would go to it and the keys run out.
        e.run(key::right + key::enter + c.field + "\x1b");
        EXPECT_EQ(e.p.settings.entry(2), c.entry);
        for (const Frame& f : e.frames) EXPECT_FALSE(showsPicker(f));
        EXPECT_EQ(firstDifference(e.frames.at(2).cells, e.last().cells), "");
    }
}

TEST(FilenameColors, EscapeInThePickerKeepsTextAndColour) {
    Editor e([](Settings& s) { s.entry(2) = {"BAT  ", cyan}; });
    e.run(key::right + key::enter + "exe" + key::right + "\x1b" + "\x1b");
    EXPECT_EQ(e.p.settings.entry(2), (ExtColorEntry{"BAT  ", cyan}));
    EXPECT_EQ(e.last().text(24, 8, 4), "BAT ");
}

TEST(FilenameColors, ColourZeroIsBlackOnBlackYetEditable) {
    Editor shown([](Settings& s) { s.entry(2) = {"BAT  ", 0}; });
    shown.run(key::right + "c\x1b");
    EXPECT_EQ(shown.frames.at(0).at(24, 8), (Cell{'B', attr(black, black)}));
    EXPECT_EQ(shown.frames.at(0).text(24, 8, 5), "BAT  ");
    expectCursorOn(shown.frames.at(2), 2);
    EXPECT_EQ(shown.p.settings.entry(2), (ExtColorEntry{"", 0}));

    Editor edited([](Settings& s) { s.entry(2) = {"BAT  ", 0}; });
    edited.run(key::right + key::enter + key::enter + key::enter + "\x1b");
    EXPECT_EQ(edited.p.settings.entry(2), (ExtColorEntry{"BAT  ", 1}));
    EXPECT_EQ(edited.last().at(24, 8).attr, attr(blue, black));
}

TEST(FilenameColors, HelpWindowAsDrawn) {
    Editor e;
    e.run(key::f1 + "a\x1b");
    const Frame& f = e.frames.at(2);  // the help window's read
    const uint8_t box = attr(white, lightGrey);
    EXPECT_EQ(f.at(10, 6), (Cell{201, box}));
    EXPECT_EQ(f.at(70, 18), (Cell{188, box}));
    EXPECT_EQ(f.at(36, 6), (Cell{'[', box}));
    EXPECT_EQ(f.text(38, 6, 4), "Help");
    EXPECT_EQ(f.at(38, 6).attr, attr(yellow, lightGrey));
    EXPECT_EQ(f.at(43, 6), (Cell{']', box}));
    const struct {
        int x, y;
        std::string text;
    } lines[] = {
        {17, 8, "Use Arrow Keys (Or KeyPad) To Maneuver Cursor."},
        {13, 10, "<ENTER> Edits The Entry Highlighted By The Cursor. You"},
        {21, 11, "Will Then Be Allowed To Enter A New Extension,"},
        {21, 12, "And A New Color."},
        {17, 14, "<C> Clears The Entry Highlighted By The Cursor."},
        {26, 16, "<ESC> To Return To Main Menu."},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(f.text(l.x, l.y, int(l.text.size())), l.text);
        EXPECT_EQ(f.at(l.x - 1, l.y), (Cell{' ', box})) << l.y;
        for (int i = 0; i < int(l.text.size()); ++i) EXPECT_EQ(f.at(l.x + i, l.y).attr, attr(black, lightGrey));
    }
    EXPECT_EQ(f.at(72, 12), (Cell{177, attr(darkGrey, black)}));
    // Closed with 'a', kept as read; the editor screen is back.
    EXPECT_EQ(e.last().lastKey, 'a');
    EXPECT_EQ(firstDifference(e.frames.at(0).cells, e.last().cells), "");
}

TEST(FilenameColors, ClosingTheHelpWithAnArrowAlsoMovesTheCursor) {
    Editor e;
    e.run(key::f1 + key::down + "\x1b");
    ASSERT_EQ(e.frames.size(), 5u);
    EXPECT_TRUE(showsHelp(e.frames.at(2)));
    EXPECT_FALSE(showsHelp(e.last()));
    expectCursorOn(e.last(), 7);
}

TEST(FilenameColors, ClosingTheHelpWithF1OpensItAgain) {
    Editor e;
    e.run(key::f1 + key::f1 + "x\x1b");
    ASSERT_EQ(e.frames.size(), 6u);
    EXPECT_TRUE(showsHelp(e.frames.at(2)));
    EXPECT_FALSE(showsHelp(e.frames.at(3)));
    EXPECT_TRUE(showsHelp(e.frames.at(4)));
    EXPECT_EQ(e.frames.at(5).lastKey, 'x');
}

TEST(FilenameColors, EscapeReturnsToTheMainMenuExactlyAsItWas) {
    TestProgram t(key::down + key::down + key::enter + key::right + "c\x1b" + "\x1b" + "n");
    std::vector<Frame> frames;
    drawTitleScreen(t.program);
    recordFrames(t, frames);
    runMainMenu(t.program);
    ASSERT_EQ(frames.size(), 11u);
    const Frame& menu = frames.at(4);  // Enter on "Filename Colors"
    EXPECT_EQ(menu.text(33, 14, 15), "Filename Colors");
    // The editor stands on the bare title screen: no trace of the menu box.
    for (int x = 25; x <= 57; ++x) EXPECT_EQ(frames.at(5).at(x, 15), (Cell{177, attr(lightGrey, blue)})) << x;
    EXPECT_EQ(firstDifference(menu.cells, frames.at(9).cells), "");
    EXPECT_EQ(t.program.saves.held(), 1u);
}

}  // namespace
}  // namespace doduv::test
