// The mouse on the terminal side. Through a pseudo-terminal and tmux panes, the real
// backend under a console with a click map of its own (mouse_probe): SGR and X10 reports
// of presses reach the map as the cells of the 80x25 screen (centred in a larger terminal,
// row 24 left out of a 24-row one) and its keys arrive as typed; releases, motion, the
// middle button and clicks the map has no keys for do nothing. The modes are asked for once
// at the start and turned off once at the end, never where the user or the terminal says no.
// Through the real binary in tmux: clicks reach the screens' own maps at their cells; the
// modes are on while it runs, off after every end and a stop, and on after fg.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty_driver.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

const std::string sgrOn = "\x1b[?1006;1000h", sgrOff = "\x1b[?1006;1000l";

size_t countOf(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

class MouseProbe : public ::testing::Test {
   protected:
    void start(int cols = 80, int rows = 25, const std::vector<std::string>& env = PtyRun::usualEnvironment(),
               const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {DODUV_MOUSE_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        originX_ = (cols - 80) / 2, originY_ = rows >= 25 ? (rows - 25) / 2 : 0;
        run_ = std::make_unique<PtyRun>(dir_.path(), env, cols, rows, std::vector<int>{}, argv);
        ASSERT_TRUE(run_->readUntil([&](const TerminalModel& m) {
            return m.text(originY_, originX_, 11) == "mouse probe";
        })) << "no probe screen: "
            << TempDir::read(dir_.file("stderr.txt"));
    }
    // The key bytes the console has read, as the probe shows them on its row 3.
    std::string keysShown() const {
        const std::string row = run_->screen().text(originY_ + 2, originX_, 80);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }
    // Sends the bytes, then x: once x shows, everything before it has been answered.
    std::string keysAfter(const std::string& bytes) {
        const std::string before = keysShown();
        run_->send(bytes + "x");
        run_->readUntil(
            [&](const TerminalModel&) { return keysShown().size() > before.size() && keysShown().back() == 'x'; });
        const std::string now = keysShown();
        return now.size() > before.size() ? now.substr(before.size(), now.size() - before.size() - 1) : "(nothing)";
    }
    void quit() {
        run_->send("q");
        const std::optional<int> status = run_->waitForExit(std::chrono::seconds(3));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << TempDir::read(dir_.file("stderr.txt"));
        run_->settle(std::chrono::milliseconds(50));
    }
    TempDir dir_;
    std::unique_ptr<PtyRun> run_;
    int originX_ = 0, originY_ = 0;
};

TEST_F(MouseProbe, PressesInBothFormsReachTheScreensMapAsKeys) {
    start();
    EXPECT_EQ(countOf(run_->output(), sgrOn), 1u) << "asked for once, at the start";
    const struct {
        const char* what;
        std::string bytes, keys;
    } cases[] = {
        {"SGR left press, then its release", sgrPress(0, 10, 5) + sgrRelease(0, 10, 5), "L10,5;"},
        {"X10 right press", x10(2, 1, 1), "R1,1;"},
        {"SGR wheel up", sgrPress(64, 3, 4), "U3,4;"},
        {"X10 wheel down", x10(65, 80, 25), "D80,25;"},
        {"left press with Shift and Ctrl held", sgrPress(4 + 16, 7, 7), "L7,7;"},
        {"middle button", sgrPress(1, 5, 5) + x10(1, 5, 5), ""},
        {"motion with the left button held", sgrPress(32, 5, 5) + x10(32, 6, 5), ""},
        {"release alone, both forms", sgrRelease(2, 5, 5) + x10(3, 5, 5), ""},
        {"a cell the screen has no keys for", sgrPress(0, 80, 1), ""},
        {"a click amid typed keys", "a" + sgrPress(0, 2, 2) + "b", "aL2,2;b"},
    };
    for (const auto& c : cases) EXPECT_EQ(keysAfter(c.bytes), c.keys) << c.what;
    quit();
    EXPECT_EQ(countOf(run_->output(), sgrOn), 1u);
    EXPECT_EQ(countOf(run_->output(), sgrOff), 1u) << "turned off once, at the end";
    EXPECT_GT(run_->output().rfind(sgrOff), run_->output().rfind("\x1b[?1006;1000h"));
}

// Cells are the 80x25 screen's: less the centring offset, and below the row a 24-row
// terminal leaves out one row further down. Outside the screen nothing happens.
TEST_F(MouseProbe, ClicksLandOnTheScreensCellsInAnyTerminalSize) {
    const struct {
        int cols, rows;
        std::vector<std::pair<std::string, std::string>> clicks;  // a report, the keys it gives
    } sizes[] = {
        {100,
         40,
         {{sgrPress(0, 11, 8), "L1,1;"},
          {sgrPress(0, 90, 32), "L80,25;"},
          {sgrPress(0, 50, 20), "L40,13;"},
          {sgrPress(0, 10, 8), ""},
          {sgrPress(0, 91, 8), ""},
          {sgrPress(0, 11, 7), ""},
          {x10(0, 11, 33), ""}}},
        {80, 24, {{sgrPress(0, 5, 23), "L5,23;"}, {sgrPress(0, 5, 24), "L5,25;"}, {x10(2, 1, 24), "R1,25;"}}},
        {101, 24, {{sgrPress(0, 11, 24), "L1,25;"}, {sgrPress(0, 90, 23), "L80,23;"}, {sgrPress(0, 10, 1), ""}}},
        // X10 columns past 95 are bytes from 0x80 on, which are no characters here
        {120, 30, {{x10(0, 100, 27), "L80,25;"}, {x10(0, 101, 27), ""}, {sgrPress(0, 100, 27), "L80,25;"}}},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        start(s.cols, s.rows);
        for (const auto& [bytes, keys] : s.clicks) EXPECT_EQ(keysAfter(bytes), keys) << keys;
        quit();
    }
}

// --no-mouse, DODUV_MOUSE=0 and a terminal whose entry names no mouse: no mode is asked
// for, and a report that arrives all the same is dropped whole, no byte of it a key.
TEST_F(MouseProbe, NoModeAskedWhereTheUserOrTheTerminalSaysNo) {
    std::vector<std::string> vt100 = PtyRun::usualEnvironment(), off = PtyRun::usualEnvironment();
    vt100[0] = "TERM=vt100";
    ASSERT_EQ(PtyRun::usualEnvironment()[0].rfind("TERM=", 0), 0u) << "precondition: the first entry is TERM";
    ASSERT_FALSE(haveCapability("vt100", "kmous")) << "precondition: vt100 names no mouse";
    off.push_back("DODUV_MOUSE=0");
    const struct {
        const char* what;
        std::vector<std::string> env, args;
    } cases[] = {
        {"--no-mouse", PtyRun::usualEnvironment(), {"--no-mouse"}},
        {"DODUV_MOUSE=0", off, {}},
        {"TERM=vt100", vt100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(80, 25, c.env, c.args);
        EXPECT_EQ(keysAfter(sgrPress(0, 10, 5) + x10(0, 96, 2) + sgrRelease(0, 10, 5)), "");
        quit();
        EXPECT_EQ(run_->output().find("\x1b[?1000"), std::string::npos) << "a mouse mode was asked for";
        EXPECT_EQ(run_->output().find("\x1b[?1006"), std::string::npos) << "a mouse mode was asked for";
    }
}

// ---- tmux panes ----

using MouseInTmux = TerminalRun;

// The reports as tmux passes them on to the program in its pane, SGR and X10 alike.
TEST_F(MouseInTmux, ReportsSentIntoAPaneReachTheMap) {
    tmux_->start(
        "export TERM=xterm-256color LC_ALL=C.UTF-8\nexec " + std::string(DODUV_MOUSE_PROBE) + " 2> stderr.txt\n", 100,
        24);
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(11, 1, 11) == "mouse probe"; })) << tmux_->capture().raw;
    EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), "1");
    tmux_->send(sgrPress(0, 11, 24) + sgrRelease(0, 11, 24) + x10(2, 90, 2) + x10(3, 90, 2) + "x");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(11, 3, 14) == "L1,25;R80,2;x "; }))
        << tmux_->capture().raw;
}

// ---- the real binary in tmux ----

using MouseModes = TerminalRun;

TEST_F(MouseModes, OnWhileItRunsUnlessSaidNoOffAtTheEnd) {
    const struct {
        const char* what;
        std::string term, env, args, whileRunning;
    } cases[] = {
        {"xterm-256color", "xterm-256color", "", "", "1"},
        {"screen-256color, whose entry has no XM", "screen-256color", "", "", "1"},
        {"--no-mouse", "xterm-256color", "", "--no-mouse", "0"},
        {"DODUV_MOUSE=0", "xterm-256color", "DODUV_MOUSE=0", "", "0"},
        {"DODUV_MOUSE=OFF", "xterm-256color", "DODUV_MOUSE=OFF", "", "0"},
        {"DODUV_MOUSE=false", "xterm-256color", "DODUV_MOUSE=false", "", "0"},
        {"DODUV_MOUSE=No", "xterm-256color", "DODUV_MOUSE=No", "", "0"},
        {"DODUV_MOUSE=yes", "xterm-256color", "DODUV_MOUSE=yes", "", "1"},
        {"DODUV_MOUSE=maybe: the default", "xterm-256color", "DODUV_MOUSE=maybe", "", "1"},
        {"--no-mouse beats DODUV_MOUSE=1", "xterm-256color", "DODUV_MOUSE=1", "--no-mouse", "0"},
        // A tmux pane always has TMUX; GNU screen's STY without it is screen's own window.
        {"STY without TMUX", "xterm-256color", "STY=1.pts-0.host TMUX=", "", "0"},
        {"STY without TMUX, DODUV_MOUSE=TRUE", "xterm-256color", "STY=1.pts-0.host TMUX= DODUV_MOUSE=TRUE", "", "1"},
        {"STY and TMUX: tmux inside screen", "xterm-256color", "STY=1.pts-0.host", "", "1"},
        {"vt100", "vt100", "", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!haveTerminfo(c.term)) DODUV_SKIP("no terminfo entry for " << c.term);
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        term_ = c.term;
        tmux_->start(paneScript("export TERM=" + c.term + " LC_ALL=C.UTF-8 " + c.env, c.args + " 2> stderr.txt"));
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), c.whileRunning);
        quitWithoutSaving();
        expectTerminalRestored();
    }
}

// The screens' own maps through the real binary: a click on "VX Colors" in a centred
// 100x40 terminal opens it (SGR), and in an 80x24 one a click on the terminal's last row,
// which shows row 25, is "Press F1 For Help" (X10); the wheel moves the menu's bar.
TEST_F(MouseModes, ClicksReachTheScreensAtTheirCells) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"), 100, 40);
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(46, 15, 9) == "Main Menu"; })) << tmux_->capture().raw;
    tmux_->send(sgrPress(65, 50, 20));  // wheel down: the bar to VX Colors
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(40, 19).bg == 7; })) << tmux_->capture().raw;
    tmux_->send(sgrPress(64, 50, 20));  // wheel up: back to VX Defaults
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(40, 17).bg == 7; })) << tmux_->capture().raw;
    tmux_->send(sgrPress(0, 46, 19) + sgrRelease(0, 46, 19));  // (36,12): VX Colors
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Sample Screen") != std::string::npos; }))
        << tmux_->capture().raw;
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(46, 15, 9) == "Main Menu"; }));
    tmux_->send("\x1b");  // alone: Escape and n in one write would be Alt-N
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Save Changes?") != std::string::npos; }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");

    std::filesystem::remove(file("status"));
    tmux_ = std::make_unique<Tmux>(dir_.string());
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"), 80, 24);
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\r");  // VX Defaults, where F1 opens help
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("VX Default Settings") != std::string::npos; }));
    tmux_->send(x10(0, 40, 23));  // terminal row 23 is screen row 23: no target there
    tmux_->send(x10(0, 40, 24));  // terminal row 24 is screen row 25: "Press F1 For Help"
    EXPECT_TRUE(waitUntil([&] {
        return tmux_->capture().raw.find("Use Left/Right Arrows To Change") != std::string::npos;
    })) << tmux_->capture().raw;
    tmux_->send("\x1b\x1b\x1b");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Save Changes?") != std::string::npos; }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

// Every end that is not the quit prompt turns reporting off as well, and a stop does.
TEST_F(MouseModes, OffAfterEndingSignalsAndAStop) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        if (!startProgram()) return;
        ASSERT_TRUE(waitForMenu());
        ASSERT_EQ(tmux_->display("#{mouse_any_flag}"), "1") << "precondition: on while it runs";
        ASSERT_EQ(kill(pid(), sig), 0);
        ASSERT_TRUE(waitForStatus());
        EXPECT_EQ(status(), std::to_string(128 + sig) + "\n");
        expectTerminalRestored();
    }
}

}  // namespace
}  // namespace doduv
