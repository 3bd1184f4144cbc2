// The whole run in-process: the title screen, the main menu and its bar, the quit
// prompt and the end state, against a scripted keyboard.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "settings/config_writer.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "storage/write_lock.h"
#include "support/frame_text.h"
#include "support/harness.h"
#include "support/held_lock.h"
#include "support/screen_recorder.h"

namespace doduv::test {
namespace {

// The legend's B and barRow both use this one value, so the pictured bar and the searched one
// can't drift apart.
constexpr uint8_t bar = attr(black, lightGrey);

// clang-format off
const Legend shellColours = {
    {'g', attr(lightGrey, blue)},       // the title screen's shade and its blank bottom row
    {'w', attr(white, blue)},           // the title and the hint
    {'s', attr(darkGrey, black)},       // a shadow
    {'F', attr(lightMagenta, magenta)}, // the menu's frame and fill
    {'T', attr(yellow, magenta)},       // the menu's title
    {'e', attr(black, magenta)},        // the entries
    {'B', bar},                         // the highlight bar
    {'Q', attr(lightGreen, green)},     // the quit prompt's frame and fill
    {'Y', attr(yellow, green)},         // its title
    {'q', attr(white, green)},          // its question
};
// clang-format on

// Runs the whole program in a scratch directory holding a default settings file.
int run(TestProgram& t, std::string* message = nullptr) {
    // The directory lasts until run returns, so the settings file is there for the whole of
    // runProgram. Each call makes a new one, so a test that loops over key scripts starts every
    // pass from the same default file.
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    // runProgram needs somewhere to put its message even when the caller doesn't want it, so it
    // goes into a local first and is copied out only through a non-null pointer.
    std::string m;
    int code = runProgram(t.program, t.file, m);
    if (message) *message = m;
    return code;
}

// The row of the one highlight bar over columns 27-53, or 0 when there is none.
int barRow(const Screenshot& s) {
    int found = 0;
    // These are the screen rows of the four entries: VX Defaults on 10, VX Colors on 12, Filename
    // Colors on 14 and Quit on 16. The odd rows between them are blank. An entry added to the menu
    // or moved needs a change here too.
    for (int row : {10, 12, 14, 16}) {
        bool lit = true;
        // All 27 cells must carry the bar's attribute. A bar drawn too short counts as no bar, and
        // the text under it doesn't matter.
        for (int x = 27; x <= 53; ++x) lit = lit && s.at(x, row).attr == bar;
        if (lit) {
            // No entry sits on row 0, so 0 can stand for nothing found yet. A second lit row fails
            // the test but doesn't stop the loop, and the lower row is then returned.
            EXPECT_EQ(found, 0) << "two bars";
            found = row;
        }
    }
    return found;
}

// The question has 13 characters and starts at column 34 of row 13, so the second 13 is its
// length. Only the text is compared; WindowOverTheMenu checks the colours.
bool showsQuitPrompt(const Screenshot& s) { return s.text(34, 13, 13) == "Save Changes?"; }

// Calls drawTitleScreen directly, without run, so no settings file or key script is needed. The
// first picture gives the glyphs and the second the colour of each cell, as a letter from
// shellColours.
TEST(TitleScreen, WholeScreen) {
    TestProgram t;
    drawTitleScreen(t.program);
    // clang-format off
    EXPECT_FRAME(t.console().screenCells, {1, 1, 80, 25}, shellColours,
        "                        VX Configuration Program v1.05                          \n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "                               Press F1 For Help                                \n",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gggggggggggggggggggggggggggggggwwwwwwwwwwwwwwwwwgggggggggggggggggggggggggggggggg\n");
    // clang-format on
    ASSERT_TRUE(t.program.backgroundSave.held());
    // The saved copy has to match the finished screen in full, title and hint rows included. A
    // copy taken before the last row was drawn would differ here.
    EXPECT_TRUE(sameCells(t.program.saves.block(t.program.backgroundSave), t.console().screenCells));
}

// Shot 0 is taken as the first key, Escape, is about to be read, so it shows the menu untouched.
// Escape and n are there only to end the run. The window covers columns 25-55 and rows 8-18. Its
// shadow reaches two columns further right and one row further down, and recolours the shade there
// without changing its glyphs.
TEST(MainMenu, WindowOverTheTitleScreen) {
    TestProgram t(key::escape + "n");
    // The recorder has to be attached before the run starts, or there would be no shots to look up
    // afterwards.
    ScreenRecorder screens(t);
    ASSERT_EQ(run(t), 0);
    // clang-format off
    EXPECT_FRAME(screens.beforeKey(0).cells, {24, 7, 58, 20}, shellColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔════════[ Main Menu ]════════╗▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒║         VX Defaults         ║▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒║          VX Colors          ║▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒║       Filename Colors       ║▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒║            Quit             ║▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒╚═════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggg\n"
        "gFFFFFFFFFFFTTTTTTTTTFFFFFFFFFFFggg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFBBBBBBBBBBBBBBBBBBBBBBBBBBBFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFeeeeeeeeeFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFeeeeeeeeeeeeeeeFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFeeeeFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gggsssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
}

// Each case gives the keys pressed and the row the bar should end on, starting from row 10. Four
// Downs go 12, 14, 16 and wrap to 10; two Ups wrap to 16 and then reach 14.
TEST(MainMenu, BarMovesAndWraps) {
    // On a PC keyboard the extended codes of Down and Up have the same values as the letters P and
    // H. The plain letters must move the bar too, in either case, and so must the digits 2 and 8.
    const std::pair<std::string, int> cases[] = {
        {"", 10},
        {key::down, 12},
        {key::up, 16},
        {key::down + key::down + key::down, 16},
        {key::down + key::down + key::down + key::down, 10},
        {key::up + key::up, 14},
        {"P", 12},
        {"p", 12},
        {"2", 12},
        {"H", 16},
        {"h", 16},
        {"8", 16},
        {std::string{char(ctrlBreak), '\x1a'} + key::f1 + "x " + key::left + key::right, 10},  // none of these move it
    };
    for (const auto& [keys, row] : cases) {
        // A new program for each case puts the bar back on the first entry. Escape and n are added
        // to every script so that the menu ends whatever the case did.
        TestProgram t(keys + key::escape + "n");
        ScreenRecorder screens(t);
        ASSERT_EQ(run(t), 0) << "keys: " << keys;
        // Shots are counted by characters of the script, so the one at keys.size() is taken when
        // the whole case has been read and the closing Escape has not. For the empty case that is
        // shot 0.
        EXPECT_EQ(barRow(screens.beforeKey(keys.size())), row) << "keys: " << keys;
        // The n that follows goes to the quit prompt, which doesn't store it, so the menu's Escape
        // is still there.
        EXPECT_EQ(t.program.lastKey, keyEscape) << "the menu keeps the last key it read";
    }
}

// Shot 1 falls between Escape, which opens the prompt, and the n that answers it. The prompt fills
// rows 12-14 over the menu. Its shadow on row 15 darkens the menu's cells but leaves their glyphs,
// so the menu's right border still shows there.
TEST(QuitPrompt, WindowOverTheMenu) {
    TestProgram t(key::escape + "n");
    ScreenRecorder screens(t);
    ASSERT_EQ(run(t), 0);
    // clang-format off
    EXPECT_FRAME(screens.beforeKey(1).cells, {24, 11, 58, 16}, shellColours,
        "▒║                             ║▒▒▒\n"
        "▒┌──────────[ Quit ]───────────┐▒▒▒\n"
        "▒│        Save Changes?        │▒▒▒\n"
        "▒└─────────────────────────────┘▒▒▒\n"
        "▒║                             ║▒▒▒\n"
        "▒║            Quit             ║▒▒▒\n",
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gQQQQQQQQQQQQQYYYYQQQQQQQQQQQQQQssg\n"
        "gQQQQQQQQQqqqqqqqqqqqqqQQQQQQQQQssg\n"
        "gQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQssg\n"
        "gFFsssssssssssssssssssssssssssssssg\n"
        "gFFFFFFFFFFFFFeeeeFFFFFFFFFFFFFFssg\n");
    // clang-format on
    EXPECT_EQ(screens.beforeKey(1).savesHeld, 2u);
}

TEST(QuitPrompt, EveryWayThere) {
    // The first four open the prompt from wherever the bar is. The last two put the bar on Quit
    // first, by wrapping upwards or by three steps down, and then press Enter.
    const std::string ways[] = {
        key::escape, "Q", "q", key::pgDn, key::up + key::enter, key::down + key::down + key::down + key::enter};
    for (const std::string& keys : ways) {
        TestProgram t(keys + "n");
        ScreenRecorder screens(t);
        ASSERT_EQ(run(t), 0) << "keys: " << keys;
        // Nothing left over means the n was read as well, so the prompt really was open to take
        // it.
        EXPECT_EQ(t.terminal.keysLeft(), 0u) << "keys: " << keys;
        EXPECT_TRUE(showsQuitPrompt(screens.beforeKey(keys.size()))) << "keys: " << keys;
    }
}

TEST(MainMenu, EnterOnAnEditorEntryComesBackToTheSameMenu) {
    // Entries 0 to 2 are the editors. Entry 3 is Quit, which EveryWayThere covers.
    for (int down = 0; down < 3; ++down) {
        std::string moves;
        for (int i = 0; i < down; ++i) moves += key::down;
        // Escape leaves the editor, the second one opens the quit prompt, which ignores a stray one.
        TestProgram t(moves + key::enter + key::escape + key::escape + key::escape + "n");
        ScreenRecorder screens(t);
        ASSERT_EQ(run(t), 0);
        // The number of keys an editor reads isn't assumed. The loop looks for the first shot with
        // the prompt on it, and the assertion after it keeps a missing prompt from indexing past
        // the last shot.
        size_t prompt = 0;
        while (prompt < screens.size() && !showsQuitPrompt(screens.beforeKey(prompt))) ++prompt;
        ASSERT_LT(prompt, screens.size());
        // The shot before the prompt is the menu waiting for the Escape that opens it; the other
        // is the menu waiting for Enter. Comparing whole screens also proves that the bar is back
        // on the entry it left.
        EXPECT_TRUE(sameCells(screens.beforeKey(prompt - 1).cells, screens.beforeKey(moves.size()).cells))
            << "entry " << down;
    }
}

TEST(QuitPrompt, OnlyYesOrNoAnswers) {
    // Escape, Enter, other keys and an extended key are ignored; the prompt leaves lastKey alone.
    TestProgram t(key::escape + key::escape + key::enter + "x" + key::down + "N");
    ASSERT_EQ(run(t), 0);
    // Had one of the ignored keys closed the prompt, the keys after it would still be waiting
    // here.
    EXPECT_EQ(t.terminal.keysLeft(), 0u);
    // N was the last key read, so lastKey would hold it if the prompt stored its answers.
    EXPECT_EQ(t.program.lastKey, keyEscape);
    // Yes goes through the save before the program ends, and must also finish with code 0.
    for (const char* yes : {"y", "Y"}) {
        TestProgram u(key::escape + yes);
        EXPECT_EQ(run(u), 0);
        EXPECT_EQ(u.terminal.keysLeft(), 0u);
    }
}

// Another writer holds the file's writers' range when Y is pressed: the save says so on
// row 25 at once, without a key read, keeps what is typed meanwhile from the shell, and
// lands once the lock is let go.
TEST(QuitPrompt, SaveThatWaitsForAnotherWritersLockSaysSoOnTheBottomRow) {
    // The steps of run are spelled out here because the lock has to be taken between writing the
    // file and starting the program, and the file has to be read back before its directory goes.
    TestProgram t(key::escape + "y");
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    HeldLock other("VX.CFG", writersRange);
    ASSERT_TRUE(other.held()) << "precondition: the writers' range is held";
    std::vector<CellBuffer> shown;
    // Copies the screen while the message is up, then lets the lock go so that the waiting save
    // can proceed. The lambda refers to locals declared after t, so it may only be called while
    // they are alive, as it is during runProgram.
    t.terminal.onShow = [&](const Console& con) {
        shown.push_back(con.screenCells);
        other.release();
    };
    std::string message;
    EXPECT_EQ(runProgram(t.program, t.file, message), 0) << message;
    // Exactly one show is expected. This must stop the test on failure, since shown[0] is read
    // below.
    ASSERT_EQ(shown.size(), 1u);
    // The shade character takes several bytes in UTF-8, so the row is built by appending; the
    // std::string fill constructor repeats a single char.
    std::string shade;
    for (int x = 1; x <= 80; ++x) shade += "▒";
    // The message has 51 characters. Centred in 80 columns it leaves 29, split as 14 on the left
    // and 15 on the right, and the colour row uses the same split.
    EXPECT_FRAME(
        shown[0], {1, 24, 80, 25}, shellColours,
        shade + "\n" + std::string(14, ' ') + "Waiting Up To 10 Seconds For Another Program's Lock" +
            std::string(15, ' ') + "\n",
        std::string(80, 'g') + "\n" + std::string(14, 'g') + std::string(51, 'w') + std::string(15, 'g') + "\n");
    EXPECT_EQ(glyphRows(shown[0], {34, 13, 46, 13}), "Save Changes?\n") << "the prompt stays up";
    EXPECT_TRUE(t.terminal.typeaheadDropped);
    // Proves that the save went through after the wait and wrote the settings the program holds.
    EXPECT_EQ(TempDir::read("VX.CFG"), formatConfig(t.program.settings));
}

TEST(Shutdown, CursorHiddenWhileRunningThenShownOnAScreenClearedInStartColours) {
    TestProgram t(key::escape + "n");
    // If the cursor were hidden from the start, the checks below couldn't tell a program that
    // hides and restores it from one that never touches it.
    ASSERT_TRUE(t.console().cursorVisible()) << "the console must start with the cursor shown";
    ScreenRecorder screens(t);
    std::string message;
    EXPECT_EQ(run(t, &message), 0);
    EXPECT_TRUE(message.empty());
    // One shot for each key read, Escape and n. The exact count also keeps the loop below from
    // passing on an empty list.
    ASSERT_EQ(screens.size(), 2u);
    for (const Screenshot& s : screens.all()) EXPECT_FALSE(s.cursorVisible);
    const Console& con = t.console();
    // Asserts rather than expects, so a screen left uncleared gives one failure and not one for
    // each of its 2000 cells.
    for (const Cell& c : con.screenCells) ASSERT_EQ(c, (Cell{' ', startColors}));
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 1);
    EXPECT_TRUE(con.cursorVisible());
    EXPECT_EQ(con.cursorStart(), 6);
    EXPECT_EQ(con.cursorEnd(), 7);
    EXPECT_FALSE(con.breakCheckOn());
    // WindowOverTheMenu counts two saves while the prompt is up. One at the end means that
    // whatever was saved on top of the title screen's copy has been released.
    EXPECT_EQ(t.program.saves.held(), 1u) << "only the title screen's copy outlives the menu";
}

TEST(Startup, RunningOutOfKeysIsATestFailureNotAHang) {
    // Down only moves the bar, so the menu asks for another key and the script has none.
    TestProgram t(key::down);
    // The exception has to travel out through runProgram and run. A catch-all on the way that
    // swallowed it would make this test fail.
    EXPECT_THROW(run(t), KeysExhausted);
}

}  // namespace
}  // namespace doduv::test
