// The colour picker over the title screen: its window and swatches, start cells and
// moves in colour terms, what Enter and Escape store, and the screen put back exactly.
#include "editors/color_picker.h"

#include <gtest/gtest.h>

#include "shell/title_screen.h"
#include "support/config_fixture.h"
#include "support/frame_text.h"
#include "support/harness.h"
#include "support/screen_recorder.h"

namespace doduv::test {
namespace {

// The members depend on their order: screens records from t and p refers into it, so t must be
// constructed first. The title screen is drawn in the constructor, before pickColor runs, so the
// picker has known cells to cover and put back.
struct Picker {
    TestProgram t;
    ScreenRecorder screens{t};
    Program& p = t.program;
    Picker(int16_t entry, int16_t colour, std::string_view keys) : t(keys) {
        drawTitleScreen(p);
        p.settings.entry(entry).color = colour;
        // Entry 1 keeps its own text, "<DIR>". The others start as "BAT  ", so a stored "EXE  "
        // can be told from a text that was never written.
        if (entry != 1) p.settings.entry(entry).ext = "BAT  ";
    }
    // The script must end with Enter or Escape, and pickColor must return on exactly that key:
    // keys left over mean that it closed too early.
    void pick(int16_t entry, const std::string& ext) {
        pickColor(p, entry, ext);
        EXPECT_EQ(t.terminal.keysLeft(), 0u);
    }
};

// The '<' '>' markers stand around exactly one swatch: the one given.
void expectMarkersAt(const Screenshot& f, GridCell s) {
    for (int row : {18, 20})
        for (int x = 9; x <= 72; ++x) {
            // A swatch is two cells wide, so its markers stand one column before it and two after
            // its first cell. For the swatch at column 12 that means '<' at 11 and '>' at 14. The
            // scan covers the whole inside of the window, columns 9 to 72, so markers left behind
            // by an earlier move are found too.
            const Cell c = f.at(x, row);
            const bool left = x == s.column - 1 && row == s.row, right = x == s.column + 2 && row == s.row;
            if (left || right)
                EXPECT_EQ(c, (Cell{uint8_t(left ? '<' : '>'), attr(white, black)})) << x << "," << row;
            else
                EXPECT_TRUE(c.ch != '<' && c.ch != '>') << "stray marker at " << x << "," << row;
        }
}

// One letter per attribute: a swatch's colour as a hex digit, the blinking ones as the
// letters a-o, so the window's inside (light blue on black) reads as 9, its markers
// (white on black) as F and its shadow (dark grey on black) as 8.
Legend pickerColours() {
    Legend l = {{'G', attr(lightGrey, blue)}, {'L', attr(lightBlue, blue)}, {'T', attr(white, blue)}};
    // Upper and lower case mean different things here: 'A' is colour 10 without blinking, 'a' is
    // colour 1 blinking. G, L and T lie outside both ranges, so no letter is used twice.
    for (int k = 1; k <= 15; ++k) {
        l.push_back({"123456789ABCDEF"[k - 1], attr(k, black)});
        l.push_back({"abcdefghijklmno"[k - 1], attr(k, black, true)});
    }
    return l;
}

TEST(ColorPicker, WindowWithTheThirtySwatchesOverTheTitleScreen) {
    Picker picker(2, 0, key::escape);
    picker.pick(2, "EXE  ");
    // A stored colour 0 starts the markers on the swatch of colour 1.
    // clang-format off
    EXPECT_FRAME(picker.screens.beforeKey(0).cells, {7, 15, 76, 24}, pickerColours(),
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒┌────────────────────────[ Select Color ]────────────────────────┐▒▒▒\n"
        "▒│                                                                │▒▒▒\n"
        "▒│  <██> ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██   │▒▒▒\n"
        "▒│                                                                │▒▒▒\n"
        "▒│   ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██  ██   │▒▒▒\n"
        "▒│                                                                │▒▒▒\n"
        "▒└────────────────────────────────────────────────────────────────┘▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG\n"
        "GLLLLLLLLLLLLLLLLLLLLLLLLLLLTTTTTTTTTTTTLLLLLLLLLLLLLLLLLLLLLLLLLLLGGG\n"
        "GL9999999999999999999999999999999999999999999999999999999999999999L88G\n"
        "GL99F11F922993399449955996699779988999999AA99BB99CC99DD99EE99FF999L88G\n"
        "GL9999999999999999999999999999999999999999999999999999999999999999L88G\n"
        "GL999aa99bb99cc99dd99ee99ff99gg99hh99ii99jj99kk99ll99mm99nn99oo999L88G\n"
        "GL9999999999999999999999999999999999999999999999999999999999999999L88G\n"
        "GLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL88G\n"
        "GGG888888888888888888888888888888888888888888888888888888888888888888G\n"
        "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG\n");
    // clang-format on
}

// Colours 1 to 15 lie in row 18 and 17 to 31 in row 20, four columns apart from column 12. Colour
// 5 gives 12 + 4 * 4 = 28, and 21 stands directly below it. The second line of cases has no
// swatch, 16 and the negative values included, and falls back to the first one.
TEST(ColorPicker, StartsOnTheStoredColour) {
    const struct {
        int16_t colour;
        GridCell start;
    } cases[] = {
        {1, {12, 18}}, {5, {28, 18}},  {15, {68, 18}}, {17, {12, 20}}, {21, {28, 20}}, {31, {68, 20}},
        {0, {12, 18}}, {16, {12, 18}}, {32, {12, 18}}, {99, {12, 18}}, {-1, {12, 18}}, {-31073, {12, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour));
        // The position is checked twice, once as computed and once as drawn by the picker.
        EXPECT_EQ(swatchPosition(c.colour), c.start);
        Picker k(3, c.colour, key::escape);
        k.pick(3, "EXE  ");
        expectMarkersAt(k.screens.beforeKey(0), c.start);
    }
}

// Right and Left follow the colour numbers through all thirty swatches and skip 16, so 15 goes to
// 17 and 31 to 1. Down and Up run by columns: 5 goes down to 21, and from there on to 6, the top
// of the next column. Each direction is one closed cycle, so thirty equal steps end where they
// began. With no move, Enter stores the colour of the start swatch, which turns 0 or 99 into 1.
TEST(ColorPicker, MovesInColourTerms) {
    const std::string right = key::right, left = key::left, up = key::up, down = key::down;
    std::string thirtyRights, thirtyDowns;
    for (int i = 0; i < 30; ++i) thirtyRights += right, thirtyDowns += down;
    const struct {
        int16_t from;
        std::string keys;
        int16_t to;
    } cases[] = {
        // clang-format off
        {13, "", 13},      {0, "", 1},           {99, "", 1},         {1, right, 2},  {15, right, 17},
        {31, right, 1},    {1, left, 31},        {17, left, 15},      {20, left, 19}, {5, down, 21},
        {21, down, 6},     {31, down, 1},        {15, down, 31},      {1, up, 31},    {6, up, 21},
        {21, up, 5},       {1, thirtyRights, 1}, {1, thirtyDowns, 1}, {6, "h", 21},   {6, "H", 21},
        {6, "8", 21},      {5, "p", 21},         {5, "P", 21},        {5, "2", 21},   {2, "k", 1},
        {2, "K", 1},       {2, "4", 1},          {2, "m", 3},         {2, "M", 3},    {2, "6", 3},
        {7, "x ;" + key::backspace, 7},          {7, right + left, 7},                {7, "66", 9},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.keys.size()) + " key bytes");
        Picker k(4, c.from, c.keys + key::enter);
        k.pick(4, "EXE  ");
        EXPECT_EQ(k.p.settings.entry(4), (ExtColorEntry{"EXE  ", c.to}));
        // The last recorded screen still has the picker open, so its markers must stand on the
        // very swatch that Enter stored.
        expectMarkersAt(k.screens.last(), swatchPosition(c.to));
    }
}

// The text passed for entry 1 is empty, yet "<DIR>" must survive: for this entry Enter writes only
// the colour, here 13 + 1 = 14.
TEST(ColorPicker, EnterOnEntryOneChangesOnlyItsColour) {
    Picker k(1, 13, key::right + key::enter);
    k.pick(1, "");
    EXPECT_EQ(k.p.settings.entry(1), (ExtColorEntry{"<DIR>", 14}));
}

// Entry 30 is also the last valid one, so this covers the upper end of the table.
TEST(ColorPicker, EnterStoresAtMostFiveCharactersOfTheText) {
    Picker k(30, 3, key::enter);
    k.pick(30, "ABCDEFG");
    EXPECT_EQ(k.p.settings.entry(30), (ExtColorEntry{"ABCDE", 3}));
}

TEST(ColorPicker, EscapeStoresNothingAndTheScreenComesBackExactly) {
    Picker k(2, 5, "m" + key::down + key::escape);
    // These copies are taken after the title screen is drawn and before the picker opens. The
    // script moves from 5 to 6 and on to 22 before Escape, so there is a changed choice to throw
    // away.
    const CellBuffer under = k.p.console.screenCells;
    const Settings settings = k.p.settings;
    const size_t held = k.p.saves.held();
    k.pick(2, "EXE  ");
    EXPECT_EQ(k.p.settings, settings);
    EXPECT_TRUE(sameCells(k.p.console.screenCells, under));
    EXPECT_EQ(k.p.saves.held(), held);
    EXPECT_FALSE(k.p.popupSave.held());
    // Keys are kept upper-cased in lastKey.
    EXPECT_EQ(k.screens.beforeKey(1).lastKey, 'M');
    EXPECT_EQ(k.p.lastKey, keyEscape);
}

TEST(ColorPicker, TheScreenComesBackAfterEnterToo) {
    // Left from 5 selects 4, so the stored colour shows that this run really ended through Enter.
    Picker k(2, 5, key::left + key::enter);
    const CellBuffer under = k.p.console.screenCells;
    k.pick(2, "EXE  ");
    EXPECT_EQ(k.p.settings.entry(2).color, 4);
    EXPECT_TRUE(sameCells(k.p.console.screenCells, under));
    EXPECT_FALSE(k.p.popupSave.held());
}

TEST(ColorPicker, AnEntryOutsideTheTableIsAnInternalError) {
    EXPECT_EQ(internalErrorExit, 70) << "the exit code the manual gives an internal error";
    // 0 and 31 lie just outside the valid entries 1 to 30. No keys are scripted, because pickColor
    // has to stop before it reads one.
    for (const int16_t entry : {int16_t(0), int16_t(31), int16_t(-1)}) {
        TestProgram t;
        const ProgramExit e = stopOf([&] { pickColor(t.program, entry, "EXE  "); });
        EXPECT_EQ(e.code, internalErrorExit);
        EXPECT_EQ(e.message, "doduv: internal error: colour picker opened on entry " + std::to_string(entry));
        EXPECT_EQ(t.program.saves.held(), 0u) << "nothing is drawn first";
    }
}

}  // namespace
}  // namespace doduv::test
