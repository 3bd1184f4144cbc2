// Clicks on every screen, through the screens' own key loops: each click (or run of
// clicks) is played and the screen it leaves, with the record, the windows held, lastKey
// and the bytes read, is held to what the keys it stands for leave; a click that means
// nothing leaves exactly what no click leaves. Cells are the 80x25 screen's, 1-based.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "editors/color_picker.h"
#include "editors/filename_colors_editor.h"
#include "screen/bar_cursor.h"
#include "screen/grid_cursor.h"
#include "screen/input_queue.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/config_fixture.h"
#include "support/editor_run.h"
#include "support/harness.h"
#include "support/screen_recorder.h"

namespace doduv {
inline void PrintTo(const MouseClick& c, std::ostream* os) {
    const char* names[] = {"left", "right", "wheel up", "wheel down"};
    *os << names[int(c.button)] << " at (" << c.x << "," << c.y << ")";
}
}  // namespace doduv

namespace doduv::test {
namespace {

using Button = MouseClick::Button;
MouseClick left(int x, int y) { return {Button::left, int16_t(x), int16_t(y)}; }
MouseClick right(int x, int y) { return {Button::right, int16_t(x), int16_t(y)}; }
// The wheel acts wherever the pointer is; these stand over the title screen's shade.
const MouseClick wheelUp{Button::wheelUp, 70, 3}, wheelDown{Button::wheelDown, 70, 3};

using Step = std::variant<std::string, MouseClick>;
using Script = std::vector<Step>;

std::string repeated(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// Right or Left through thirty items from one to another, whichever is fewer presses.
std::string alongThirty(int from, int to) {
    const int forward = (to - from + 30) % 30;
    return forward <= 15 ? repeated(key::right, forward) : repeated(key::left, 30 - forward);
}

// Where a script left the program: the script runs out while a screen waits for a key.
struct Ending {
    CellBuffer cells;
    Settings settings;
    size_t savesHeld;
    uint8_t lastKey;
    int reads;     // key bytes read: a click that means nothing reads none
    bool waiting;  // the script ran out, rather than the run ending
};

void play(ScriptedTerminal& terminal, const Script& script) {
    for (const Step& s : script) {
        if (const auto* keys = std::get_if<std::string>(&s))
            terminal.type(*keys);
        else
            terminal.click(std::get<MouseClick>(s));
    }
}

Ending endingOf(TestProgram& t, bool waiting) {
    // Every screen's map went with it, however it was left.
    EXPECT_EQ(t.console().keysForClick(left(40, 12)), "") << "a screen left its click map behind";
    return {t.console().screenCells, t.program.settings, t.program.saves.held(),
            t.program.lastKey,       t.terminal.reads,   waiting};
}

// From the main menu as start-up leaves it (title screen, sample sizes on a fixed seed).
Ending fromMenu(const Script& script, const Settings& start = Settings{}) {
    TestProgram t;
    play(t.terminal, script);
    startScreens(t.program, start);
    try {
        runMainMenu(t.program, t.file);
    } catch (const KeysExhausted&) {
        return endingOf(t, true);
    }
    return endingOf(t, false);
}

// A whole run with no VX.CFG anywhere: the default file is made and the notice waits.
Ending fromStart(const Script& script) {
    TempDir dir;
    TestProgram t;
    play(t.terminal, script);
    t.console().fixRandomSeed(20240601);
    std::string message;
    try {
        runProgram(t.program, t.file, message);
    } catch (const KeysExhausted&) {
        return endingOf(t, true);
    }
    return endingOf(t, false);
}

// before, then the clicks; against before, then the keys they stand for.
struct ClickCase {
    Script before;
    Script clicks;
    std::string keys;
};

std::string describe(const Script& script) {
    std::string s;
    for (const Step& step : script) {
        if (const auto* keys = std::get_if<std::string>(&step)) {
            for (const char c : *keys) s += " " + std::to_string(uint8_t(c));
        } else {
            std::ostringstream o;
            PrintTo(std::get<MouseClick>(step), &o);
            s += " [" + o.str() + "]";
        }
    }
    return s;
}

template <typename Run>
void expectClicksActAsKeys(const ClickCase& c, Run run) {
    Script clicked = c.before, typed = c.before;
    clicked.insert(clicked.end(), c.clicks.begin(), c.clicks.end());
    typed.push_back(c.keys);
    const Ending a = run(clicked), b = run(typed);
    SCOPED_TRACE("clicks" + describe(c.clicks) + " after" + describe(c.before) + ", as keys" + describe({c.keys}));
    EXPECT_TRUE(sameCells(a.cells, b.cells));
    EXPECT_EQ(a.settings, b.settings);
    EXPECT_EQ(a.savesHeld, b.savesHeld);
    EXPECT_EQ(a.lastKey, b.lastKey);
    EXPECT_EQ(a.reads, b.reads);
    EXPECT_EQ(a.waiting, b.waiting);
}

void expectClicksActAsKeys(const std::vector<ClickCase>& cases) {
    for (const ClickCase& c : cases) expectClicksActAsKeys(c, [](const Script& s) { return fromMenu(s); });
}

const std::string nothing;

TEST(MainMenuClicks, AnEntrysRowInsideTheBoxMovesTheBarThereAndOpensIt) {
    std::vector<ClickCase> cases;
    // "VX Defaults", "VX Colors", "Filename Colors", "Quit"; the box's inside is columns 26-54.
    // The bar takes the fewer presses, Down when both ways take as many.
    const std::string toEntry[4] = {"", key::down, key::down + key::down, key::up};
    for (int k = 0; k < 4; ++k)
        for (int x : {26, 40, 54}) cases.push_back({{}, {left(x, 10 + 2 * k)}, toEntry[k] + key::enter});
    // From a bar elsewhere, and again once an editor has returned to the menu.
    cases.push_back({{key::up}, {left(40, 10)}, key::down + key::enter});
    cases.push_back(
        {{}, {left(40, 12), key::escape, left(40, 14)}, key::down + key::enter + key::escape + key::down + key::enter});
    cases.push_back({{}, {left(40, 16), key::escape}, key::up + key::enter + key::escape});
    expectClicksActAsKeys(cases);
}

TEST(MainMenuClicks, TheWheelMovesTheBarAndOtherClicksDoNothing) {
    expectClicksActAsKeys({
        {{}, {wheelDown}, key::down},
        {{}, {wheelUp}, key::up},
        {{}, {wheelDown, wheelDown, wheelDown, wheelDown, wheelUp}, repeated(key::down, 4) + key::up},
        // The frame, the rows between and around the entries, the right button, the hint
        // (F1 does nothing on the menu), the title row.
        {{}, {left(25, 10), left(55, 12), left(40, 9), left(40, 11), left(40, 17), left(40, 8)}, nothing},
        {{}, {right(40, 12), left(32, 25), left(40, 1), left(79, 24)}, nothing},
    });
}

TEST(QuitPromptClicks, NoClickAnswersSaveChanges) {
    // On the question, the box, the menu entries still in view above it, the hint; any button.
    expectClicksActAsKeys({
        {{key::escape},
         {left(40, 13), left(34, 13), right(40, 13), left(26, 12), left(40, 10), left(40, 16), left(40, 25)},
         nothing},
        {{key::escape}, {wheelUp, wheelDown, left(1, 1)}, nothing},
        // A key still answers once the clicks are done.
        {{key::escape}, {left(40, 13), "n"}, "n"},
    });
}

TEST(DefaultSettingsClicks, RowsValuesButtonsWheelAndHint) {
    const Script open = {key::enter};
    const std::string down4 = repeated(key::down, 4);
    expectClicksActAsKeys({
        // Another row, on its label or its value, only selects it: the window is columns 17-63 inside.
        {open, {left(20, 13)}, down4},
        {open, {left(50, 13)}, down4},
        {open, {left(63, 10)}, key::down},
        {open, {left(17, 17)}, key::up},
        {open, {left(40, 14)}, repeated(key::up, 4)},
        // The selected row's value, columns 47-60: left steps forward, right backward.
        {open, {left(47, 9)}, key::right},
        {open, {left(60, 9)}, key::right},
        {open, {right(47, 9)}, key::left},
        {open, {right(60, 9)}, key::left},
        {open, {left(50, 13), left(50, 13), left(50, 13)}, down4 + key::right + key::right},
        {{key::enter + down4}, {right(55, 13)}, key::left},
        {{key::enter + repeated(key::up, 1)}, {left(50, 17)}, key::right},
        // The selected row off its value, a right click off the selected value, the frame, around the window.
        {open, {left(46, 9), left(61, 9), left(20, 9)}, nothing},
        {open, {right(50, 13), right(20, 10)}, nothing},
        {open, {left(16, 12), left(64, 12), left(40, 8), left(40, 18), left(40, 7), left(5, 5)}, nothing},
        // The wheel anywhere.
        {open, {wheelDown}, key::down},
        {open, {wheelUp}, key::up},
        {open, {wheelUp, left(55, 17)}, key::up + key::right},
        // "Press F1 For Help" is columns 32-48 of row 25.
        {open, {left(32, 25)}, key::f1},
        {open, {left(48, 25)}, key::f1},
        {open, {left(31, 25), left(49, 25), right(40, 25), left(40, 24)}, nothing},
    });
}

TEST(ColorEditorClicks, TheItemsNameStepsItsColourAndTheWheelChangesItem) {
    const Script open = {key::down + key::enter};
    expectClicksActAsKeys({
        // The name stands centred in columns 30-50 of row 20, cleared in light grey.
        {open, {left(30, 20)}, key::right},
        {open, {left(50, 20)}, key::right},
        {open, {left(40, 20), left(40, 20)}, key::right + key::right},
        {open, {right(30, 20)}, key::left},
        {open, {right(50, 20)}, key::left},
        {open, {wheelDown}, key::down},
        {open, {wheelUp}, key::up},
        {open, {wheelDown, wheelDown, left(35, 20)}, key::down + key::down + key::right},
        // Beside the name, the rest of the box, the sample screen, its window frame.
        {open, {left(29, 20), left(51, 20), right(29, 20), left(40, 19), left(40, 21), left(26, 20)}, nothing},
        {open, {left(40, 10), left(20, 7), right(40, 14), left(3, 4)}, nothing},
        {open, {left(40, 25)}, key::f1},
        {open, {left(31, 25), right(40, 25)}, nothing},
    });
}

// The picker over the filename grid, opened on entry 1, whose colour starts at 13.
const Script pickerOpen = {key::down + key::down + key::enter, key::enter};

TEST(ColorPickerClicks, ASwatchIsSelectedAndStored) {
    std::vector<ClickCase> cases;
    for (int swatch = 1; swatch <= 30; ++swatch) {
        const GridCell c = swatchCell(swatch);
        const std::string keys = alongThirty(13, swatch) + key::enter;
        // Its two cells and the marker cells beside them.
        for (int x = c.column - 1; x <= c.column + 2; ++x) cases.push_back({pickerOpen, {left(x, c.row)}, keys});
    }
    expectClicksActAsKeys(cases);
}

TEST(ColorPickerClicks, OtherClicksDoNothing) {
    expectClicksActAsKeys({
        // Outside the swatches' columns 11-70, the rows between and around them, the window, the hint.
        {pickerOpen, {left(10, 18), left(71, 18), left(10, 20), left(71, 20)}, nothing},
        {pickerOpen, {left(12, 19), left(12, 17), left(12, 21), left(40, 16), left(8, 18), left(40, 25)}, nothing},
        {pickerOpen, {right(60, 18), right(12, 20), wheelUp, wheelDown}, nothing},
        // The grid still in view above the window is not the picker's.
        {pickerOpen, {left(23, 8)}, nothing},
    });
}

TEST(FilenameColorsClicks, AnEntryIsSelectedThenEdited) {
    const Script open = {key::down + key::down + key::enter};
    std::vector<ClickCase> cases;
    for (int n = 1; n <= 30; ++n) {
        const GridCell c = extensionCell(n);
        // The cursor starts on entry 1: a click there is already the second.
        const std::string select = n == 1 ? key::enter : alongThirty(1, n);
        // From the left marker's cell to the right marker's.
        for (const int dx : {-1, 0, 2, 5}) cases.push_back({open, {left(c.column + dx, c.row)}, select});
        if (n != 1) cases.push_back({open, {left(c.column + 2, c.row), left(c.column, c.row)}, select + key::enter});
    }
    // A second click on the selected entry edits it: Enter on an entry that holds a text.
    Settings withExe;
    withExe.entry(8) = {"EXE  ", lightGreen};
    expectClicksActAsKeys(cases);
    expectClicksActAsKeys(
        {open, {left(24, 9), left(24, 9), "COM", key::enter}, alongThirty(1, 8) + key::enter + "COM" + key::enter},
        [&withExe](const Script& s) { return fromMenu(s, withExe); });
}

TEST(FilenameColorsClicks, OtherClicksDoNothingAndTheHintOpensHelp) {
    const Script open = {key::down + key::down + key::enter};
    expectClicksActAsKeys({
        // The gaps between entries (columns 19-21 between entries 1 and 2), the rows
        // around the grid, the frame, the commands legend.
        {open, {left(19, 8), left(21, 8), left(20, 9), left(69, 12), left(11, 8), left(30, 7), left(30, 13)}, nothing},
        {open, {left(25, 17), left(36, 17), left(52, 17)}, nothing},
        {open, {right(23, 8), right(13, 8), wheelUp, wheelDown}, nothing},
        {open, {left(40, 25)}, key::f1},
    });
}

TEST(EditFieldClicks, AClickIsIgnoredWhileTheFieldWaitsForTyping) {
    // The "Edit Extension" window of entry 2.
    const Script open = {key::down + key::down + key::enter, key::right + key::enter};
    expectClicksActAsKeys({
        {open, {left(49, 14), left(50, 14), left(30, 14), right(49, 14), left(23, 8), left(33, 8)}, nothing},
        {open, {wheelUp, wheelDown, left(40, 25), left(40, 17)}, nothing},
        // The field still takes what is typed after them; EXE fills it and the picker opens.
        {open, {left(49, 14), "EX", left(23, 8), "E"}, "EXE"},
    });
}

TEST(HelpWindowClicks, AClickClosesHelpAndDoesNothingElse) {
    const struct {
        const char* editor;
        std::string toEditor;
    } editors[] = {{"VX Defaults", key::enter},
                   {"VX Colors", key::down + key::enter},
                   {"Filename Colors", key::down + key::down + key::enter}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.editor);
        const Script help = {e.toEditor, key::f1};
        expectClicksActAsKeys({
            // Inside the window, over what it covers, outside it, the hint that opened it; either button.
            {help, {left(40, 12)}, key::escape},
            {help, {left(50, 9)}, key::escape},
            {help, {left(20, 20)}, key::escape},
            {help, {right(5, 5)}, key::escape},
            {help, {left(40, 25)}, key::escape},
            // The wheel does not close it.
            {help, {wheelUp, wheelDown}, nothing},
        });
    }
}

TEST(NewFileNoticeClicks, AClickClosesTheNoticeAndDoesNothingElse) {
    const auto run = [](const Script& s) { return fromStart(s); };
    for (const ClickCase& c : std::vector<ClickCase>{
             {{}, {left(1, 1)}, key::escape},
             {{}, {right(40, 20)}, key::escape},
             // Closing it on a main-menu entry's cell opens nothing: the menu is not there yet.
             {{}, {left(40, 12)}, key::escape},
             {{}, {wheelDown, wheelUp}, nothing},
         })
        expectClicksActAsKeys(c, run);
}

// The key bytes the bar and grid helpers give, applied by the moves the key loops make.
TEST(ClickPaths, BarAndGridKeysReachTheirTargetByTheFewestPresses) {
    const BarLayout menu{10, 16, 2, 27, 53, black, magenta}, values{9, 17, 1, 47, 60, black, cyan};
    const struct {
        const BarLayout& bar;
        int16_t from, to;
        std::string keys;
    } bars[] = {
        {menu, 10, 10, ""},
        {menu, 10, 12, key::down},
        {menu, 10, 14, key::down + key::down},  // both ways are two moves: Down
        {menu, 10, 16, key::up},
        {menu, 16, 10, key::down},
        {values, 9, 13, repeated(key::down, 4)},
        {values, 9, 14, repeated(key::up, 4)},
        {values, 17, 9, key::down},
        {values, 9, 8, ""},
        {menu, 10, 11, ""},
    };
    for (const auto& b : bars) EXPECT_EQ(barKeys(b.bar, b.from, b.to), b.keys) << b.from << " to " << b.to;

    // Every pair of items in both grids: the keys, read two bytes at a time as the loops
    // read them, end on the target, never by more than half the items' presses.
    for (const GridShape shape : {swatchGrid, extensionGrid})
        for (int from = 1; from <= shape.count(); ++from)
            for (int to = 1; to <= shape.count(); ++to) {
                const std::string keys = gridKeys(shape, from, to);
                int at = from;
                for (size_t i = 0; i + 1 < keys.size(); i += 2) {
                    ASSERT_EQ(keys[i], '\0');
                    at = moveInGrid(at, shape, uint8_t(keys[i + 1]));
                }
                EXPECT_EQ(at, to) << "from " << from << " to " << to;
                EXPECT_LE(keys.size(), size_t(shape.count())) << "from " << from << " to " << to;
            }
    EXPECT_EQ(gridKeys(swatchGrid, 1, 16), repeated(key::right, 15));  // as many either way: Right
    EXPECT_EQ(gridKeys(swatchGrid, 1, 30), key::left);
    EXPECT_EQ(gridKeys(extensionGrid, 3, 1), key::left + key::left);
    EXPECT_EQ(gridKeys(extensionGrid, 7, 7), "");
}

// The scripted terminal hands a click's keys out one by one, each as its own read, with
// the screen shown before each; a click that stands for nothing reads nothing.
TEST(ScriptedTerminalClicks, AClickIsAskedOfTheScreenWaitingWhenItComesUp) {
    TestProgram t;
    ScreenRecorder screens(t);
    t.terminal.click(left(40, 14));
    t.terminal.click(left(1, 1));
    t.terminal.type(key::escape);
    t.console().setClickKeys([&](const MouseClick& c) { return mainMenuClickKeys(10, c); });
    Console& con = t.console();
    EXPECT_EQ(con.readKeyByte(), 0);
    EXPECT_EQ(con.readKeyByte(), scan::down);
    EXPECT_EQ(con.readKeyByte(), 0);
    EXPECT_EQ(con.readKeyByte(), scan::down);
    EXPECT_EQ(con.readKeyByte(), keyEnter);
    EXPECT_EQ(t.terminal.keysLeft(), 2u);
    EXPECT_EQ(con.readKeyByte(), keyEscape);  // the click on (1,1) stood for nothing
    EXPECT_EQ(t.terminal.reads, 6);
    EXPECT_EQ(screens.size(), 6u);
    EXPECT_EQ(screens.beforeStep(1).step, 2u);
    EXPECT_THROW(con.readKeyByte(), KeysExhausted);
}

// The real session hands over a whole read at once: a click read behind keys is asked of
// the screen those keys leave, and what was read after it comes after its keys.
TEST(InputQueueClicks, AClickBehindKeysIsAskedOfTheScreenTheyLeave) {
    ScriptedTerminal unused;
    Console con(unused);
    int16_t bar = 10;  // the main menu's bar, as the keys taken so far left it
    int asked = 0;
    con.setClickKeys([&](const MouseClick& c) { return ++asked, mainMenuClickKeys(bar, c); });
    InputQueue input;
    input.addKeys(key::down);
    input.addClick(left(40, 14));  // on "Filename Colors"
    input.addClick(left(1, 1));    // on the title screen's shade: nothing
    input.addKeys("q");
    EXPECT_EQ(input.size(), 5u);
    std::string taken;
    for (int i = 0; i < 2; ++i) taken += char(*input.takeByte(con));
    EXPECT_EQ(taken, key::down);
    EXPECT_EQ(asked, 0) << "a click was asked of the screen before the keys ahead of it were taken";
    bar = 12;
    while (const std::optional<uint8_t> b = input.takeByte(con)) taken += char(*b);
    EXPECT_EQ(taken, key::down + key::down + key::enter + "q");
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(input.takeByte(con), std::nullopt);
}

}  // namespace
}  // namespace doduv::test
