// The whole run in-process: title screen, main menu and its bar, the quit prompt
// and the end state, against a scripted keyboard.
#include <gtest/gtest.h>

#include "screen/pc_keys.h"
#include "settings/config_writer.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

constexpr uint8_t shade = 177;
constexpr uint8_t menuBack = attr(black, magenta);
constexpr uint8_t bar = attr(black, lightGrey);

// Runs the whole program in a scratch directory holding a default settings file.
int run(TestProgram& t, std::string* message = nullptr) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    std::string m;
    int code = runProgram(t.program, m);
    if (message) *message = m;
    return code;
}

int barRow(const Console& con) {
    int found = 0;
    for (int row : {10, 12, 14, 16}) {
        bool lit = true;
        for (int x = 27; x <= 53; ++x) lit = lit && attrAt(con, x, row) == bar;
        if (lit) {
            EXPECT_EQ(found, 0) << "two bars";
            found = row;
        }
    }
    return found;
}

TEST(TitleScreen, RowsAsPainted) {
    TestProgram t;
    Console& con = t.console();
    drawTitleScreen(t.program);
    EXPECT_EQ(rowText(con, 1), std::string(25 - 1, ' ') + programTitle + std::string(80 - 54, ' '));
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(attrAt(con, x, 1), attr(white, blue)) << x;
    for (int y = 2; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x)
            ASSERT_EQ(con.cellAt(x, y), (Cell{shade, attr(lightGrey, blue)})) << x << "," << y;
    EXPECT_EQ(rowText(con, 25), std::string(31, ' ') + "Press F1 For Help" + std::string(32, ' '));
    for (int x = 1; x <= 80; ++x)
        ASSERT_EQ(attrAt(con, x, 25), (x >= 32 && x <= 48) ? attr(white, blue) : attr(lightGrey, blue)) << x;
    ASSERT_TRUE(t.program.backgroundSave.held());
    EXPECT_EQ(t.program.saves.block(t.program.backgroundSave), con.screenCells);
}

// Records the screen as the user sees it before every key read.
struct Recorder {
    explicit Recorder(TestProgram& t) {
        t.terminal.beforeKey = [this](const Console& c) { screens.push_back(c.screenCells); };
    }
    Console view(size_t read) {
        EXPECT_LT(read, screens.size());
        Console c(terminal);
        if (read < screens.size()) c.screenCells = screens[read];
        return c;
    }
    std::vector<CellBuffer> screens;
    ScriptedTerminal terminal;
};

TEST(MainMenu, EntriesAndBarAsDrawn) {
    TestProgram t(key::escape + "n");
    Recorder rec(t);
    ASSERT_EQ(run(t), 0);
    Console view = rec.view(0);
    EXPECT_EQ(textAt(view, 35, 10, 11), "VX Defaults");
    EXPECT_EQ(textAt(view, 36, 12, 9), "VX Colors");
    EXPECT_EQ(textAt(view, 33, 14, 15), "Filename Colors");
    EXPECT_EQ(textAt(view, 38, 16, 4), "Quit");
    EXPECT_EQ(textAt(view, 34, 8, 13), "[ Main Menu ]");
    EXPECT_EQ(attrAt(view, 36, 8), attr(yellow, magenta));
    EXPECT_EQ(attrAt(view, 40, 12), menuBack);
    // The fill blanks keep the frame colour; the bar spans columns 27-53 only.
    EXPECT_EQ(attrAt(view, 26, 10), attr(lightMagenta, magenta));
    EXPECT_EQ(attrAt(view, 54, 10), attr(lightMagenta, magenta));
    EXPECT_EQ(barRow(view), 10);
    EXPECT_EQ(view.cellAt(56, 12), (Cell{shade, attr(darkGrey, black)}));
    EXPECT_EQ(view.cellAt(40, 19), (Cell{shade, attr(darkGrey, black)}));
}

TEST(MainMenu, BarMovesAndWraps) {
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
        {std::string("\x03\x1a", 2) + key::f1 + "x " + key::left + key::right, 10},  // none of these move it
    };
    for (const auto& [keys, row] : cases) {
        TestProgram t(keys + key::escape + "n");
        Recorder rec(t);
        ASSERT_EQ(run(t), 0) << "keys: " << keys;
        EXPECT_EQ(barRow(rec.view(keys.size())), row) << "keys: " << keys;
        EXPECT_EQ(t.program.lastKey, keyEscape) << "the menu keeps the last key it read";
    }
}

TEST(MainMenu, EveryWayToTheQuitPrompt) {
    const std::string ways[] = {
        key::escape, "Q", "q", key::pgDn, key::up + key::enter, key::down + key::down + key::down + key::enter};
    for (const std::string& keys : ways) {
        TestProgram t(keys + "n");
        Recorder rec(t);
        ASSERT_EQ(run(t), 0) << "keys: " << keys;
        ASSERT_EQ(t.terminal.keysLeft(), 0u);
        Console prompt = rec.view(keys.size());
        EXPECT_EQ(textAt(prompt, 34, 13, 13), "Save Changes?") << "keys: " << keys;
        EXPECT_EQ(attrAt(prompt, 34, 13), attr(white, green));
        EXPECT_EQ(textAt(prompt, 25, 12, 31),
                  "\xDA" + std::string(10, '\xC4') + "[ Quit ]" + std::string(11, '\xC4') + "\xBF");
        EXPECT_EQ(attrAt(prompt, 25, 12), attr(lightGreen, green));
        EXPECT_EQ(attrAt(prompt, 38, 12), attr(yellow, green));
        EXPECT_EQ(attrAt(prompt, 37, 12), attr(lightGreen, green));
        EXPECT_EQ(prompt.cellAt(57, 13).attr, attr(darkGrey, black));
    }
}

TEST(MainMenu, EnterOnAnEditorEntryComesBackToTheSameMenu) {
    for (int down = 0; down < 3; ++down) {
        std::string moves;
        for (int i = 0; i < down; ++i) moves += key::down;
        // Escape leaves the editor, the second one opens the quit prompt, which ignores a stray one.
        TestProgram t(moves + key::enter + key::escape + key::escape + key::escape + "n");
        Recorder rec(t);
        ASSERT_EQ(run(t), 0);
        size_t prompt = 0;
        while (prompt < rec.screens.size() && textAt(rec.view(prompt), 34, 13, 13) != "Save Changes?") ++prompt;
        ASSERT_LT(prompt, rec.screens.size());
        EXPECT_EQ(rec.screens[prompt - 1], rec.screens[moves.size()]) << "entry " << down;
    }
}

TEST(QuitPrompt, OnlyYesOrNoAnswers) {
    // Escape, Enter, other keys and an extended key are ignored; the prompt leaves lastKey alone.
    TestProgram t(key::escape + key::escape + key::enter + "x" + key::down + "N");
    ASSERT_EQ(run(t), 0);
    EXPECT_EQ(t.terminal.keysLeft(), 0u);
    EXPECT_EQ(t.program.lastKey, keyEscape);
    for (const char* yes : {"y", "Y"}) {
        TestProgram u(key::escape + yes);
        EXPECT_EQ(run(u), 0);
        EXPECT_EQ(u.terminal.keysLeft(), 0u);
    }
}

TEST(Shutdown, ClearedInStartColoursWithTheCursorShown) {
    TestProgram t(key::escape + "n");
    Recorder rec(t);
    std::string message;
    EXPECT_EQ(run(t, &message), 0);
    EXPECT_TRUE(message.empty());
    const Console& con = t.console();
    for (const Cell& c : con.screenCells) ASSERT_EQ(c, (Cell{' ', 0x07}));
    EXPECT_EQ(con.cursorX(), 1);
    EXPECT_EQ(con.cursorY(), 1);
    EXPECT_TRUE(con.cursorVisible());
    EXPECT_EQ(con.cursorStart(), 6);
    EXPECT_EQ(con.cursorEnd(), 7);
    EXPECT_FALSE(con.breakCheckOn());
    EXPECT_EQ(t.program.saves.held(), 1u) << "only the title screen's copy outlives the menu";
}

TEST(Startup, CursorHiddenWhileTheMenuRuns) {
    TestProgram t(key::escape + "n");
    std::vector<bool> visible;
    t.terminal.beforeKey = [&](const Console& c) { visible.push_back(c.cursorVisible()); };
    ASSERT_EQ(run(t), 0);
    for (bool v : visible) EXPECT_FALSE(v);
}

TEST(Startup, RunningOutOfKeysIsATestFailureNotAHang) {
    TestProgram t(key::down);
    EXPECT_THROW(run(t), KeysExhausted);
}

}  // namespace
}  // namespace doduv::test
