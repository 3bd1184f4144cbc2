// The mouse on every screen through the real binary in tmux: mouse reports (SGR and X10)
// sent into one pane, the keys they stand for into a second pane started the same way,
// and the two whole frames held alike after every step; clicks that mean nothing are read
// (the first pane's program runs under strace) and leave the frame as it was. Then a click
// on every entry of the filename grid and every swatch of the picker against the frames
// the screens' positions give, and the same in a centred 100x40 terminal and an 80x24 one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/screens.h"
#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D", f1 = "\x1bOP";

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// send-keys -H hands the pane each byte as it is, whatever tmux's own mouse option and
// whatever mode the program in the pane asked for: the tests below depend on nothing more.
using TmuxSendKeys = TerminalRun;

TEST_F(TmuxSendKeys, PassesMouseReportsIntoThePaneAsTheyAre) {
    tmux_->start("stty raw -echo\nprintf '\\033[?1000h\\033[?1006h'\nexec dd bs=1 of=bytes.bin 2>/dev/null\n");
    ASSERT_TRUE(waitUntil([&] { return tmux_->display("#{mouse_any_flag} #{mouse_sgr_flag}") == "1 1"; }))
        << "precondition: the pane asked for SGR mouse reports";
    // A high X10 byte, one that is no UTF-8, and a UTF-8 pair: none is changed.
    const std::string first =
        sgrPress(0, 40, 14) + sgrRelease(0, 40, 14) + x10(0, 1, 25) + x10(65, 95, 25) + "\xff\xc3\xa9";
    tmux_->send(first);
    tmux_->cmd("set -g mouse on");
    ASSERT_EQ(tmux_->cmd("show -gv mouse"), "on\n");
    const std::string second = x10(2, 80, 1) + sgrPress(64, 80, 25);
    tmux_->send(second);
    EXPECT_TRUE(waitUntil([&] { return slurp(file("bytes.bin")) == first + second; }))
        << hexBytes(slurp(file("bytes.bin")));
}

// Two panes of one size on equal settings files: the program in the first runs under
// strace, so the test knows what it read; the second gets the keys the clicks stand for.
class ClicksAsKeys : public TerminalRun {
   protected:
    struct Step {
        const char* what;
        std::string clicks;   // into the first pane
        std::string keys;     // into the second: what the clicks stand for; empty when they mean nothing
        bool sample = false;  // the colour editor's sample sizes, drawn at random in each run, are left out
    };

    void startBoth(int cols = 80, int rows = 25, bool newFile = false) {
        if (!straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
        cols_ = cols, rows_ = rows;
        originX_ = (cols - 80) / 2, originY_ = rows >= 25 ? (rows - 25) / 2 : 0;
        keysDir_ = dir_ / "keys";
        std::filesystem::create_directories(keysDir_);
        if (newFile)
            std::filesystem::remove(file("VX.CFG"));
        else
            TempDir::write((keysDir_ / "VX.CFG").string(), defaultConfig());
        const std::string env = "export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8";
        tmux_->start(paneScript(env + " " + noLeakCheck, "2> stderr.txt", "exec sleep 60", terminalReadsTraced), cols,
                     rows);
        keysPane_ = std::make_unique<Tmux>(keysDir_.string());
        keysPane_->start(paneScript(env, "2> stderr.txt", "exec sleep 60"), cols, rows);
        const auto started = [&](const Tmux& pane) {
            const Capture c = pane.capture();
            return newFile ? c.raw.find("Has Been Created") != std::string::npos : shows(c, 36, 8, "Main Menu");
        };
        ASSERT_TRUE(waitUntil([&] { return started(*tmux_) && started(*keysPane_); }))
            << tmux_->capture().raw << keysPane_->capture().raw << slurp(file("stderr.txt"));
        expectPanesAlike("the start");
    }

    // Screen cells (1-based, of the 80x25 screen) as the terminal's.
    int termX(int x) const { return x + originX_; }
    int termY(int y) const { return rows_ == 24 && y == 25 ? 24 : y + originY_; }
    std::string sgrAt(int code, int x, int y) const { return sgrPress(code, termX(x), termY(y)); }
    std::string x10At(int code, int x, int y) const { return x10(code, termX(x), termY(y)); }
    bool shows(const Capture& c, int x, int y, const std::string& text) const {
        return c.shows(termX(x), termY(y), text);
    }

    // Everything the first pane's program has read from its terminal.
    std::string programRead() const {
        std::string all;
        for (const std::string& r : terminalReads(slurp(file("trace.txt")))) all += r;
        return all;
    }

    std::string differenceOf(const Capture& a, const Capture& b, bool sample) const {
        const auto sizes = [&](int x, int y) {
            const int sx = x - originX_, sy = y - originY_;
            return (sy >= 7 && sy <= 9 && ((sx >= 13 && sx <= 22) || (sx >= 49 && sx <= 58))) ||
                   (sy == 12 && sx >= 4 && sx <= 76);
        };
        return firstDifferenceIn(a, b, cols_, rows_, sample ? std::function<bool(int, int)>(sizes) : nullptr);
    }

    void expectPanesAlike(const std::string& what, bool sample = false) {
        const Capture keys = keysPane_->settledCapture();
        waitUntil([&] { return differenceOf(tmux_->capture(), keys, sample).empty(); });
        const Capture clicks = tmux_->settledCapture();
        EXPECT_EQ(differenceOf(clicks, keys, sample), "") << what << ": the clicks' frame and the keys' differ\n"
                                                          << clicks.block(1, 1, cols_, rows_) << "--- the keys':\n"
                                                          << keys.block(1, 1, cols_, rows_);
    }

    void run(const Step& s) {
        if (s.clicks.empty()) return;  // a margin where the terminal has none
        SCOPED_TRACE(s.what);
        const Capture before = tmux_->settledCapture();
        if (!s.keys.empty()) {
            const Capture keysBefore = keysPane_->settledCapture();
            keysPane_->send(s.keys);
            EXPECT_TRUE(waitUntil([&] { return !differenceOf(keysPane_->capture(), keysBefore, s.sample).empty(); }))
                << "precondition: the keys change the screen";
        }
        tmux_->send(s.clicks);
        sent_ += s.clicks;
        ASSERT_TRUE(waitUntil([&] { return programRead() == sent_; }))
            << "precondition: the program read what was sent, and only that: " << hexBytes(programRead());
        if (s.keys.empty()) {
            const Capture after = tmux_->settledCapture();
            EXPECT_EQ(differenceOf(after, before, s.sample), "") << "clicks that mean nothing changed the screen\n"
                                                                 << after.block(1, 1, cols_, rows_);
        }
        expectPanesAlike(s.what, s.sample);
    }

    // Both programs at an end of their own, with the keys given.
    void endBoth(const std::string& keys) {
        tmux_->send(keys);
        keysPane_->send(keys);
        // The shell makes the file, then writes it: empty is not yet ended.
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("status")).empty() && !slurp(file("keys/status")).empty(); }));
        EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
        EXPECT_EQ(slurp(file("keys/status")), "0\n") << slurp(file("keys/stderr.txt"));
    }

    int cols_ = 80, rows_ = 25, originX_ = 0, originY_ = 0;
    std::filesystem::path keysDir_;
    std::unique_ptr<Tmux> keysPane_;
    std::string sent_;  // every byte sent into the first pane
};

TEST_F(ClicksAsKeys, OnEveryScreenAClickGivesTheFrameItsKeysGive) {
    startBoth();
    if (HasFatalFailure() || IsSkipped()) return;
    const Step steps[] = {
        // ---- the main menu, the bar on VX Defaults ----
        {"on the menu: the shade, the box's frame, between entries, the right button on an entry, and the "
         "hint, where F1 does nothing",
         sgrAt(0, 5, 5) + sgrAt(0, 25, 12) + sgrAt(0, 40, 11) + sgrAt(2, 40, 12) + x10At(0, 40, 25), ""},
        {"then Down still acts", down, down},
        {"a click on Filename Colors", sgrAt(0, 40, 14) + sgrRelease(0, termX(40), termY(14)), down + "\r"},
        // ---- Filename Colors, the cursor on entry 1 ----
        {"beside the grid: its frame, a gap between entries, the commands, the wheel, the right button on entry 2",
         sgrAt(0, 11, 8) + sgrAt(0, 20, 8) + sgrAt(0, 40, 17) + sgrAt(65, 40, 10) + sgrAt(2, 25, 8), ""},
        {"then Right still acts", right, right},
        {"an X10 click on entry 9", x10At(0, 35, 9), times(7, right)},
        {"a second click on it edits it", x10At(0, 33, 9) + x10At(3, 33, 9), "\r"},
        // ---- Edit Extension ----
        {"on the field: the field, the right button, the wheel, outside the window",
         sgrAt(0, 49, 14) + sgrAt(2, 30, 14) + sgrAt(64, 49, 14) + sgrAt(0, 5, 5), ""},
        {"then a letter still lands in the field", "c", "c"},
        {"two letters more end the field and open the picker", "om", "om"},
        // ---- Select Color, the markers on colour 1 ----
        {"beside the swatches: the box, between the rows, past the last, the wheel, the right button, the hint",
         sgrAt(0, 9, 17) + sgrAt(0, 10, 19) + sgrAt(0, 72, 18) + sgrAt(65, 40, 18) + sgrAt(2, 20, 18) +
             x10At(0, 40, 25),
         ""},
        {"then Right still acts", right, right},
        {"a click on colour 12 blinking chooses and stores it", sgrAt(0, 56, 20), times(5, left) + "\r"},
        {"Escape to the menu", "\x1b", "\x1b"},
        // ---- the main menu, the bar on Filename Colors ----
        {"the wheel up over the shade", sgrAt(64, 70, 3), up},
        {"an X10 click on VX Colors", x10At(0, 36, 12), "\r", true},
        // ---- VX Colors, Border the item ----
        {"a click on the item's name steps its colour up", sgrAt(0, 30, 20), right, true},
        {"the right button there steps it down, twice", sgrAt(2, 50, 20) + x10At(2, 40, 20), left + left, true},
        {"the wheel down anywhere changes the item", sgrAt(65, 5, 5), down, true},
        {"beside the name, on the sample, the middle button",
         sgrAt(0, 29, 20) + sgrAt(0, 51, 20) + sgrAt(0, 40, 19) + sgrAt(0, 40, 10) + sgrAt(1, 40, 20), "", true},
        {"then Down still acts", down, down, true},
        {"a click on Press F1 For Help", x10At(0, 32, 25), f1, true},
        {"the wheel does not close the help", sgrAt(65, 40, 12) + sgrAt(64, 40, 12), "", true},
        {"the right button anywhere closes it", sgrAt(2, 70, 3), "x", true},
        {"Escape to the menu", "\x1b", "\x1b"},
        // ---- the main menu, the bar on VX Colors ----
        {"a click on VX Defaults at the box's inner edge", sgrAt(0, 26, 10), up + "\r"},
        // ---- VX Default Settings, the bar on row 9 ----
        {"a click on a row's label moves the bar there", sgrAt(0, 17, 13), times(4, down)},
        {"a click on its value steps it", sgrAt(0, 47, 13), right},
        {"the right button there steps it back, twice", sgrAt(2, 60, 13) + x10At(2, 55, 13), left + left},
        {"the wheel", sgrAt(64, 5, 5) + sgrAt(64, 40, 24) + x10At(65, 70, 20), up + up + down},
        {"the window's frame, a row with no setting, the right button on a label, outside",
         sgrAt(0, 16, 13) + sgrAt(0, 40, 7) + sgrAt(0, 40, 18) + sgrAt(2, 30, 12) + sgrAt(0, 5, 5), ""},
        {"then Down still acts", down, down},
        {"a click on Press F1 For Help", sgrAt(0, 48, 25), f1},
        {"a left click closes the help", sgrAt(0, 40, 12), "x"},
        {"Escape to the menu", "\x1b", "\x1b"},
        // ---- the main menu, the bar on VX Defaults ----
        {"an X10 click on Quit", x10At(0, 54, 16), times(3, down) + "\r"},
        {"at Save Changes?: on the question, the right button, outside, the wheel, the hint",
         sgrAt(0, 40, 13) + sgrAt(2, 40, 13) + x10At(0, 5, 5) + sgrAt(65, 40, 13) + sgrAt(0, 40, 25), ""},
    };
    for (const Step& s : steps) {
        run(s);
        if (HasFailure()) return;  // once the panes part, every later step would fail with them
    }
    ASSERT_FALSE(exists("status")) << "a click answered Save Changes?";
    endBoth("y");
    const std::string saved = slurp(file("VX.CFG"));
    EXPECT_EQ(saved, slurp(file("keys/VX.CFG"))) << "the clicks saved other settings than the keys";
    EXPECT_NE(saved, defaultConfig()) << "precondition: the run changed settings";
}

// ---- every entry and every swatch, against the frames the screens' positions give ----

using MouseOnEveryCell = TerminalRun;

// Entry n's first cell: columns 13, 23 ... 63 of rows 8 to 12. Its cells run from one
// left of it (the left marker) to five right (the right marker).
int entryColumn(int n) { return 13 + 10 * ((n - 1) % 6); }
int entryRow(int n) { return 8 + (n - 1) / 6; }

// Swatch s (1-30): colours 1-15 on row 18, then the same blinking on row 20, each over
// columns 4c+7 (its left marker) to 4c+10 (its right).
int swatchColour(int s) { return s <= 15 ? s : s + 1; }
int swatchColumn(int s) { return 4 * (swatchColour(s) & 15) + 7; }
int swatchRow(int s) { return s <= 15 ? 18 : 20; }

TEST_F(MouseOnEveryCell, EveryFilenameEntryThenEverySwatch) {
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send(down + down + "\r");
    expectScreen(waitForText(30, 7, "Extensions And Colors"),
                 drawn(drawn(titleScreen, extensionsWindow), commandsWindow), Palette::colors16, screenLegend);
    const TermScreen grid =
        drawn(drawn(titleScreen, extensionsWindow), commandsWindow).with(12, 8, {" "}, {"0"}).with(18, 8, {" "}, {"0"});

    // Every entry once, the last back on entry 1, each on another of its seven cells, in
    // both forms.
    for (int n : {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 1}) {
        SCOPED_TRACE("entry " + std::to_string(n));
        const int x = entryColumn(n) - 1 + n % 7, y = entryRow(n);
        tmux_->send(n % 2 ? x10(0, x, y) : sgrPress(0, x, y) + sgrRelease(0, x, y));
        const Capture c = waitForText(entryColumn(n) - 1, y, "\u25C4");
        expectScreen(c,
                     grid.with(entryColumn(n) - 1, y, {"\u25C4"}, {"f"}).with(entryColumn(n) + 5, y, {"\u25BA"}, {"f"}),
                     Palette::colors16, screenLegend);
        if (HasFailure()) return;
    }

    // Entry 1 clicked again opens the picker on its colour; a swatch stores its own.
    int shown = 13;  // entry 1's colour in a new file: light magenta
    for (int s = 1; s <= 30; ++s) {
        SCOPED_TRACE("swatch " + std::to_string(s));
        tmux_->send(sgrPress(0, 15, 8));
        const Capture picker = waitForText(35, 16, "Select Color");
        const int open = shown <= 15 ? shown : shown - 1;
        EXPECT_TRUE(picker.shows(swatchColumn(open), swatchRow(open), "<") &&
                    picker.shows(swatchColumn(open) + 3, swatchRow(open), ">"))
            << "the markers not on swatch " << open << "\n"
            << picker.block(1, 1, 80, 25);
        const int x = swatchColumn(s) + s % 4;
        tmux_->send(s % 2 ? sgrPress(0, x, swatchRow(s)) : x10(0, x, swatchRow(s)));
        ASSERT_TRUE(waitUntil([&] { return !tmux_->capture().shows(35, 16, "Select Color"); })) << tmux_->capture().raw;
        const int colour = swatchColour(s);
        Legend legend = screenLegend;
        legend.push_back({'*', uint8_t((colour & 15) | (colour & 16 ? 0x80 : 0))});
        expectScreen(tmux_->settledCapture(),
                     grid.with(12, 8, {"\u25C4"}, {"f"}).with(18, 8, {"\u25BA"}, {"f"}).inked(13, 8, "*****"),
                     Palette::colors16, legend);
        shown = colour;
        if (HasFailure()) return;
    }
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
}

// ---- a centred 100x40 terminal and an 80x24 one, from the new-file notice ----

TEST_F(ClicksAsKeys, InACentred100x40TerminalAndAn80x24One) {
    for (const auto& [cols, rows] : {std::pair{100, 40}, std::pair{80, 24}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        for (const char* name : {"status", "trace.txt", "keys/status", "keys/VX.CFG"})
            std::filesystem::remove(file(name));
        sent_.clear();
        startBoth(cols, rows, true);
        if (HasFatalFailure() || IsSkipped()) return;
        // Outside the screen: the margins of a larger terminal (none at 80x24).
        const std::string margins =
            cols > 80 ? x10(0, 10, 20) + sgrPress(0, 91, 20) + sgrPress(0, 50, 7) + sgrPress(0, 50, 33) : "";
        const Step steps[] = {
            {"on the notice: the wheel, and the margins", sgrAt(65, 40, 12) + sgrAt(64, 1, 1) + margins, ""},
            {"a click on the screen's corner closes it", x10At(0, 1, 1), " "},
            {"on the menu: the margins", margins + sgrAt(0, 80, 25), ""},
            {"a click on Filename Colors", x10At(0, 40, 14), down + down + "\r"},
            {"a click on Press F1 For Help, on row 25", sgrAt(0, 40, 25), f1},
            {"a click in the margin leaves the help", margins, ""},
            {"a click on the screen closes it", x10At(0, 80, 1), "x"},
            {"a click on entry 30, bottom right", sgrAt(0, 68, 12), left},
            {"Escape twice, to Save Changes?", "\x1b\x1b", "\x1b\x1b"},
        };
        for (const Step& s : steps) {
            run(s);
            if (HasFailure()) return;
        }
        endBoth("n");
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    }
}

}  // namespace
}  // namespace doduv
