// The terminal's cursor on the focused item of every screen, after every key: the first cell
// of the item's text, hidden (screen readers and braille displays follow it), or shown with
// --show-cursor or DODUV_SHOW_CURSOR=1; the line field's cursor shown where typing goes,
// either way. The real binary in tmux walks every menu entry both ways, every defaults row,
// every colour item, all thirty grid entries and swatches, the three help windows and the
// quit prompt, on a 80x25, a 24-row and a larger terminal (the screen centred, the cursor
// with it).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", f1 = "\x1bOP", enter = "\r", escape = "\x1b";

// Where the focus must be after the keys: (x, y) on the 80x25 screen, the item's text from
// there, and a cell that shows the item is the one selected (0 for none): markGlyph there, or
// with no glyph, the bar's light grey.
struct Step {
    std::string what, keys;
    int x, y;
    std::string text;
    int markX = 0;
    std::string markGlyph = "";
    bool field = false;  // the line field: its own cursor, always shown
};

// Every entry but "<DIR>" holds "X" and its number, so each shows a text of its own.
std::string configWithExtensions() {
    std::vector<std::pair<int, std::string>> lines;
    for (int n = 2; n <= 30; ++n) {
        lines.push_back({27 + 2 * (n - 1), "X" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "  "});
        lines.push_back({28 + 2 * (n - 1), "7"});
    }
    return defaultConfigWith(lines);
}

int centred(const std::string& text) { return (81 - int(text.size())) / 2; }

std::vector<Step> tour() {
    std::vector<Step> s;
    const std::pair<int, std::string> entries[] = {
        {10, "VX Defaults"}, {12, "VX Colors"}, {14, "Filename Colors"}, {16, "Quit"}};
    const auto menu = [&](const std::string& keys, int i) {
        const auto& [row, text] = entries[i];
        s.push_back({"menu: " + text, keys, centred(text), row, text, 27});
    };
    menu("", 0);
    for (int i = 1; i <= 4; ++i) menu(down, i % 4);
    for (int i = 3; i >= 0; --i) menu(up, i);

    const char* labels[] = {"Direct Screen Writes", "Snow Checking",   "Directories Are",
                            "Show Hidden Files",    "Sort Files By",   "Sort Order",
                            "Screen Pausing",       "Screen Clearing", "Directory Format"};
    s.push_back({"defaults", enter, 20, 9, labels[0], 47});
    for (int i = 1; i <= 9; ++i) s.push_back({"defaults", down, 20, 9 + i % 9, labels[i % 9], 47});
    s.push_back({"defaults: help", f1, 24, 11, "Use Up/Down Arrows To Select Item"});
    s.push_back({"defaults", " ", 20, 9, labels[0], 47});
    menu(escape, 0);

    menu(down, 1);
    const std::string items[] = {"Border",      "File Size",        "File Date",    "File Time",
                                 "Normal Text", "Highlighted Text", "Pause Message"};
    s.push_back({"colours", enter, centred(items[0]), 20, items[0]});
    for (int i = 1; i <= 7; ++i) s.push_back({"colours", down, centred(items[i % 7]), 20, items[i % 7]});
    s.push_back({"colours: help", f1, 24, 10, "Use Up/Down Arrows To Select Item"});
    s.push_back({"colours", " ", centred(items[0]), 20, items[0]});
    menu(escape, 1);

    menu(down, 2);
    // Entry 1's text stands at its cursor column, the others' one column right of theirs.
    const auto entry = [&](const std::string& keys, int n) {
        const int column = 13 + 10 * ((n - 1) % 6), row = 8 + (n - 1) / 6;
        const std::string text = n == 1 ? "<DIR>" : "X" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        s.push_back(
            {"grid entry " + std::to_string(n), keys, column + (n == 1 ? 0 : 1), row, text, column - 1, "\u25c4"});
    };
    entry(enter, 1);
    for (int n = 2; n <= 31; ++n) entry(right, (n - 1) % 30 + 1);
    s.push_back({"grid: help", f1, 17, 8, "Use Arrow Keys (Or KeyPad) To Maneuver Cursor."});
    entry(" ", 1);
    // "<DIR>" has colour 13: the picker opens on its swatch, and Right goes round all thirty.
    const auto swatch = [&](const std::string& keys, int k) {
        const int column = 8 + 4 * ((k - 1) % 15 + 1), row = k <= 15 ? 18 : 20;
        s.push_back({"swatch " + std::to_string(k), keys, column, row, "\u2588\u2588", column - 1, "<"});
    };
    swatch(enter, 13);
    for (int k = 14; k <= 43; ++k) swatch(right, (k - 1) % 30 + 1);
    entry(escape, 1);
    entry(right, 2);
    s.push_back({"edit field", enter, 49, 14, "X02", 0, "", true});
    entry(escape, 2);
    menu(escape, 2);
    s.push_back({"quit prompt", escape, 34, 13, "Save Changes?"});
    return s;
}

struct Terminal {
    const char* name;
    int width, height;
    std::string arguments, env;
    bool shown;
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

class CursorOnTheFocus : public TerminalRun, public ::testing::WithParamInterface<Terminal> {
   protected:
    // The terminal cell of a screen cell: the screen centred, row 24 left out of 24 rows.
    int columnOf(int x) const { return (GetParam().width - 80) / 2 + x; }
    int rowOf(int y) const {
        const int h = GetParam().height;
        return h < 25 ? y - (y > 24 ? 1 : 0) : (h - 25) / 2 + y;
    }
    std::string cursorAt(int x, int y, bool shown) const {
        return std::to_string(columnOf(x) - 1) + "," + std::to_string(rowOf(y) - 1) + " " + (shown ? "1" : "0");
    }
    bool reached(const Step& step) const {
        const Capture c = tmux_->capture();
        const int mx = columnOf(step.markX), y = rowOf(step.y);
        const bool marked =
            step.markX == 0 || (step.markGlyph.empty() ? c.at(mx, y).bg == 7 : c.at(mx, y).glyph == step.markGlyph);
        return c.shows(columnOf(step.x), y, step.text) && marked &&
               tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}") ==
                   cursorAt(step.x, step.y, step.field || GetParam().shown);
    }
};

TEST_P(CursorOnTheFocus, StandsOnTheFocusedItemOfEveryScreenAfterEveryKey) {
    const Terminal& t = GetParam();
    if (!haveTerminfo("xterm-256color")) DODUV_SKIP("no terminfo entry for xterm-256color");
    TempDir::write(file("VX.CFG"), configWithExtensions());
    tmux_->start(
        paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + t.env, t.arguments + " 2> stderr.txt"),
        t.width, t.height);
    for (const Step& step : tour()) {
        SCOPED_TRACE(step.what + " after " + hexBytes(step.keys));
        if (!step.keys.empty()) tmux_->send(step.keys);
        const bool there = waitUntil([&] { return reached(step); });
        // Settled: nothing of the frame still to come moves it.
        tmux_->settledCapture();
        ASSERT_TRUE(there && reached(step))
            << "the cursor is at " << tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}") << ", not "
            << cursorAt(step.x, step.y, step.field || t.shown) << " (0-based), on \"" << step.text << "\":\n"
            << tmux_->capture().block(1, 1, t.width, t.height);
    }
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorOnTheFocus,
                         ::testing::Values(Terminal{"Hidden", 80, 25, "", "", false},
                                           Terminal{"ShownByTheOption", 80, 25, "--show-cursor", "", true},
                                           Terminal{"ShownByTheEnvironment", 80, 25, "", "DODUV_SHOW_CURSOR=1", true},
                                           Terminal{"HiddenIn24Rows", 80, 24, "", "", false},
                                           Terminal{"HiddenInALargerTerminal", 100, 31, "", "", false},
                                           Terminal{"ShownInALargerTerminal", 100, 31, "--show-cursor", "", true}),
                         [](const ::testing::TestParamInfo<Terminal>& i) { return std::string(i.param.name); });

// The notice of a new default file: the cursor on its first line's first cell (row 3, the
// cursor's row after the two empty lines), then on the menu after the key that closes it.
class NewFileNotice : public TerminalRun, public ::testing::WithParamInterface<bool> {};

TEST_P(NewFileNotice, PutsTheCursorOnItsFirstLine) {
    const bool shown = GetParam();
    std::filesystem::remove(file("VX.CFG"));
    if (!startProgram("xterm-256color", "", std::string(shown ? "--show-cursor " : "") + "2> stderr.txt")) return;
    const std::string flag = shown ? " 1" : " 0";
    const auto cursorIs = [&](const std::string& at) {
        return waitUntil([&] { return tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}") == at + flag; });
    };
    const std::string first = "A Default Configuration File (VX.CFG) Has Been Created In The Current";
    waitForText(centred(first), 3, first);
    EXPECT_TRUE(cursorIs(std::to_string(centred(first) - 1) + ",2"))
        << tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}");
    tmux_->send("x");
    ASSERT_TRUE(waitForMenu());
    EXPECT_TRUE(cursorIs("34,9")) << tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}");
    quitWithoutSaving();
}

INSTANTIATE_TEST_SUITE_P(HiddenAndShown, NewFileNotice, ::testing::Bool());

// DODUV_SHOW_CURSOR: 1, yes, on or true in any case show the cursor; any other value, none.
class ShowCursorVariable : public TerminalRun, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(ShowCursorVariable, ShowsTheCursorForOneYesOnOrTrue) {
    const auto& [value, shown] = GetParam();
    if (!startProgram("xterm-256color", std::string("DODUV_SHOW_CURSOR=") + value)) return;
    ASSERT_TRUE(waitForMenu());
    const std::string want = std::string("34,9 ") + (shown ? "1" : "0");
    EXPECT_TRUE(waitUntil([&] { return tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}") == want; }))
        << tmux_->display("#{cursor_x},#{cursor_y} #{cursor_flag}");
    quitWithoutSaving();
}

INSTANTIATE_TEST_SUITE_P(Values, ShowCursorVariable,
                         ::testing::Values(std::pair{"1", true}, std::pair{"Yes", true}, std::pair{"ON", true},
                                           std::pair{"true", true}, std::pair{"0", false}, std::pair{"no", false},
                                           std::pair{"", false}, std::pair{"2", false}));

}  // namespace
}  // namespace doduv
