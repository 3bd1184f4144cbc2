// Job control beyond one stop, from an interactive bash in tmux: bg after a stop (SIGTSTP,
// or SIGSTOP, which no handler sees) leaves the terminal to the shell until fg, a second
// stop in the same run comes back as whole as the first, and a signal that ends the program
// while it is stopped or running in the background ends it at once, keeps its changes and
// writes not one byte to the terminal: the shell's screen and modes stay exactly as the
// shell has them.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/unsaved_copy.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// Whether the process's group is not its terminal's foreground group (fields 5 and 8 of
// /proc/PID/stat, pgrp and tpgid).
bool inTheBackground(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long pgrp = 0, tpgid = 0;
    fields >> field >> field >> pgrp >> field >> field >> tpgid;
    return pgrp > 0 && tpgid != pgrp;
}

class JobControl : public TerminalRun {
   protected:
    // doduv started from an interactive shell, its bar moved to VX Colors so that a
    // screen brought back from the start could not pass for the one left; with a change
    // (the border colour up one) made there when asked. False when the test cannot go on:
    // skipped (no bash), or failed with the pane's screen.
    bool startFromShell(bool change = false, const std::string& before = "") {
        if (!startShell()) return false;
        // No status written here: the shell would write 148 at the first stop.
        runFromShell(before);
        if (!barOnVxColors(change)) {
            [&] { FAIL() << "the menu's bar never stood on VX Colors:\n" << tmux_->capture().raw; }();
            return false;
        }
        menu_ = tmux_->settledCapture();
        return true;
    }
    bool barOnVxColors(bool change) {
        if (!waitForMenu()) return false;
        tmux_->send("\x1b[B");
        if (!waitUntil([&] { return barRow(tmux_->capture()) == 12; })) return false;
        if (change) {
            tmux_->send("\r");
            if (!waitUntil([&] { return tmux_->capture().text(30, 4, 20).find("Sample Screen") != std::string::npos; }))
                return false;
            tmux_->send("\x1b[C\x1b");
            if (!waitForMenu()) return false;
        }
        return true;
    }
    // The pane's modes read from outside, so that nothing typed into the shell changes them.
    std::string paneModes() const { return shell("stty -g -F " + tmux_->display("#{pane_tty}") + " 2>&1"); }
    // Stopped from outside and back at the shell's prompt, with the shell's modes; after
    // SIGTSTP with the shell's screen too, after SIGSTOP (no handler runs) on the program's.
    void stop(int sig = SIGTSTP) {
        stopFromOutside(sig);
        if (HasFatalFailure()) return;
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), sig == SIGSTOP ? "1 0 1" : "0 1 0")
            << "precondition: the stop's own handler runs for SIGTSTP, none for SIGSTOP";
    }
    // bg: the job sent on by the shell, running and no longer in the foreground; then a
    // moment for the shell's notice of it to reach the screen.
    void bg() {
        ASSERT_EQ(processState(pid()), 'T') << "precondition: stopped";
        tmux_->send("bg\r");
        ASSERT_TRUE(waitUntil([&] { return processState(pid()) != 'T'; })) << tmux_->capture().raw;
        ASSERT_TRUE(inTheBackground(pid())) << "precondition: the shell took the terminal";
        std::this_thread::sleep_for(300ms);
    }
    // What the terminal shows and is set to, to hold the program's end in the background to.
    struct ShellSide {
        std::string modes, cursor, flags;
        Capture screen;
    };
    ShellSide shellSide() const {
        return {paneModes(), tmux_->display("#{cursor_x},#{cursor_y}"),
                tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}"),
                tmux_->settledCapture()};
    }
    void expectShellSide(const ShellSide& before) const {
        EXPECT_EQ(paneModes(), before.modes) << "the program set its own idea of the modes";
        const Capture now = tmux_->settledCapture();
        EXPECT_TRUE(now.raw == before.screen.raw)
            << "the shell's screen was written on, first at " << firstDifference(now, before.screen);
        EXPECT_EQ(tmux_->display("#{cursor_x},#{cursor_y}"), before.cursor);
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}"), before.flags);
    }
    // From now on every byte that reaches the pane lands in the file: the shell, idle at its
    // prompt, writes none.
    std::string recordThePane() {
        const std::string path = file("pane.bin");
        tmux_->recordOutput(path);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(hexBytes(slurp(path)), "") << "precondition: nothing writes to the idle pane";
        return path;
    }
    // The job's status as the shell's wait gives it.
    std::string statusFromTheShell(pid_t job) {
        tmux_->send("wait " + std::to_string(job) + "; echo $? > status\r");
        if (!waitForStatus()) return "(none)";
        return status();
    }
    // fg: the menu exactly as it was, raw and without echo again (Down moves the bar).
    void fgAndExpectTheMenu(int barBefore) {
        std::filesystem::remove(file("status"));  // a stop writes 148 there
        tmux_->send("fg; echo $? > status\r");
        EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == menu_.raw; }))
            << "the screen is not back as it was:\n"
            << tmux_->capture().raw;
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag}"), "1 0");
        tmux_->send("\x1b[B");
        const int next = barBefore == 16 ? 10 : barBefore + 2;
        ASSERT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == next; })) << tmux_->capture().raw;
        menu_ = tmux_->settledCapture();
    }
    // Escape, N: exit 0, and the modes the shell had before doduv started.
    void quitAndExpectTheShellsModes() {
        quitWithoutSaving();
        tmux_->send("stty -g > stty.after\r");
        expectModesAsBefore();
        EXPECT_EQ(slurp(file("stderr.txt")), "");
    }
    Capture menu_;
};

// Continued in the background, the program writes nothing there and takes no modes, even
// when a resize waits to be drawn; fg brings its screen back whole.
TEST_F(JobControl, AContinueInTheBackgroundAfterSigstopTakesNothingBack) {
    if (!startFromShell()) return;
    stop(SIGSTOP);
    bg();
    const ShellSide before = shellSide();
    const std::string pane = recordThePane();
    // A resize to draw, and another continue, as kill -CONT from outside sends.
    ASSERT_EQ(kill(pid(), SIGWINCH), 0);
    ASSERT_EQ(kill(pid(), SIGCONT), 0);
    const long ticks = cpuTicks(pid());
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(cpuTicks(pid()) - ticks, 5) << "CPU used while waiting in the background";
    EXPECT_EQ(hexBytes(slurp(pane)), "") << "written to the terminal from the background";
    expectShellSide(before);
    const char state = processState(pid());
    EXPECT_TRUE(state != 0 && state != 'Z') << "it ended in the background";
    fgAndExpectTheMenu(12);
    quitAndExpectTheShellsModes();
}

struct EndInTheBackground {
    const char* name;
    int stop;    // SIGSTOP, which no handler sees, or SIGTSTP
    bool bg;     // sent on with bg first; else the signal comes while stopped, then a continue
    int ending;  // the signal that ends it
};

void PrintTo(const EndInTheBackground& c, std::ostream* os) { *os << c.name; }

class EndingSignalAwayFromTheForeground : public JobControl,
                                          public ::testing::WithParamInterface<EndInTheBackground> {};

// The signal ends the program at once, its change kept in a rescue copy, and not one byte
// reaches the terminal: the shell's screen, cursor and modes stay as they are.
TEST_P(EndingSignalAwayFromTheForeground, EndsItAndLeavesTheTerminalAlone) {
    const EndInTheBackground& c = GetParam();
    if (!startFromShell(true)) return;
    stop(c.stop);
    if (c.bg) bg();
    if (HasFatalFailure()) return;
    const ShellSide before = shellSide();
    const std::string pane = recordThePane();
    const pid_t doduv = pid();
    ASSERT_EQ(kill(doduv, c.ending), 0);
    // A job that is stopped only takes the signal once continued, as bash's kill %1 does.
    if (!c.bg) {
        ASSERT_EQ(kill(doduv, SIGCONT), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return processEnded(doduv); }, 2000ms))
        << "still running two seconds after the signal, state " << processState(doduv);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(hexBytes(slurp(pane)), "") << "written to the terminal from the background";
    expectShellSide(before);
    EXPECT_EQ(statusFromTheShell(doduv), std::to_string(128 + c.ending) + "\n");
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    expectOneUnsavedCopy(dir_.string(), defaultConfigWith({{4, "10"}, {27, "<DIR>"}}), slurp(file("stderr.txt")),
                         std::string("doduv: ended by ") + (c.ending == SIGTERM  ? "SIGTERM"
                                                            : c.ending == SIGHUP ? "SIGHUP"
                                                                                 : "SIGINT"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingSignalAwayFromTheForeground,
                         ::testing::Values(EndInTheBackground{"SigstopBgSigterm", SIGSTOP, true, SIGTERM},
                                           EndInTheBackground{"SigstopBgSighup", SIGSTOP, true, SIGHUP},
                                           EndInTheBackground{"SigstopBgSigint", SIGSTOP, true, SIGINT},
                                           EndInTheBackground{"SigtstpBgSigterm", SIGTSTP, true, SIGTERM},
                                           EndInTheBackground{"SigstopStoppedSigterm", SIGSTOP, false, SIGTERM},
                                           EndInTheBackground{"SigstopStoppedSighup", SIGSTOP, false, SIGHUP},
                                           EndInTheBackground{"SigtstpStoppedSigint", SIGTSTP, false, SIGINT}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// The terminal closing while the program waits in the background: the hang-up the shell
// passes on ends it, or the terminal's end seen in the wait, whichever comes first (only the
// second with SIGHUP ignored); its change is kept either way.
TEST_F(JobControl, TerminalClosedWhileInTheBackgroundEndsIt) {
    for (const bool hangUpIgnored : {false, true}) {
        SCOPED_TRACE(hangUpIgnored ? "SIGHUP ignored" : "SIGHUP");
        for (const std::string& name : unsavedCopiesIn(dir_.string())) std::filesystem::remove(dir_ / name);
        tmux_ = std::make_unique<Tmux>(dir_.string());
        if (!startFromShell(true, hangUpIgnored ? "trap '' HUP; " : "")) return;
        stop(SIGSTOP);
        bg();
        if (HasFatalFailure()) return;
        const pid_t doduv = pid();
        tmux_->cmd("kill-pane");
        EXPECT_TRUE(waitUntil([&] { return processEnded(doduv); }, 2000ms))
            << "still running two seconds after the terminal closed";
        const std::string err = slurp(file("stderr.txt"));
        const bool hungUp = err.rfind("doduv: ended by SIGHUP", 0) == 0;
        EXPECT_TRUE(!hungUp || !hangUpIgnored) << err;
        expectOneUnsavedCopy(dir_.string(), defaultConfigWith({{4, "10"}, {27, "<DIR>"}}), err,
                             hungUp ? "doduv: ended by SIGHUP" : "doduv: the terminal closed; nothing was saved",
                             hungUp ? "" : " (error 5)");
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    }
}

TEST_F(JobControl, BgAfterAStopLeavesTheTerminalToTheShellUntilFg) {
    if (!startFromShell()) return;
    stop();
    const std::string shellModes = paneModes();
    tmux_->send("bg\r");
    // Continued in the background: it may run until it reads, then the terminal stops it again.
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("&") != std::string::npos; })) << tmux_->capture().raw;
    std::this_thread::sleep_for(500ms);
    const Capture shellScreen = tmux_->settledCapture();
    EXPECT_EQ(shellScreen.raw.find("Main Menu"), std::string::npos) << "drawn from the background:\n"
                                                                    << shellScreen.raw;
    EXPECT_EQ(shellScreen.raw.find(shade), std::string::npos) << shellScreen.raw;
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
    EXPECT_EQ(paneModes(), shellModes) << "the modes were taken from the shell";
    EXPECT_NE(processState(pid()), 0) << "it ended in the background";
    fgAndExpectTheMenu(12);
    quitAndExpectTheShellsModes();
}

// Both kinds of stop in turn, each sent on with bg before fg: the screen and the modes come
// back every time, and the shell's modes are there at the end.
TEST_F(JobControl, StopsAndBackgroundRunsInTurnEachComeBackWhole) {
    if (!startFromShell()) return;
    int bar = 12;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        stop(round % 2 == 0 ? SIGSTOP : SIGTSTP);
        bg();
        if (HasFatalFailure()) return;
        fgAndExpectTheMenu(bar);
        bar = bar == 16 ? 10 : bar + 2;
    }
    quitAndExpectTheShellsModes();
}

TEST_F(JobControl, ASecondStopComesBackAsWholeAsTheFirst) {
    if (!startFromShell()) return;
    stop();
    fgAndExpectTheMenu(12);
    stop();
    fgAndExpectTheMenu(14);
    quitAndExpectTheShellsModes();
}

TEST_F(JobControl, EndingSignalInTheBackgroundLeavesTheShellsScreenAndModes) {
    if (!startFromShell()) return;
    stop();
    tmux_->send("bg\r");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("&") != std::string::npos; })) << tmux_->capture().raw;
    std::this_thread::sleep_for(300ms);
    const std::string shellModes = paneModes();
    const Capture shellScreen = tmux_->settledCapture();
    const std::string cursor = tmux_->display("#{cursor_x},#{cursor_y}");
    // As bash's kill does to a job that may be stopped: the signal, then a continue.
    const pid_t doduv = pid();
    ASSERT_EQ(kill(doduv, SIGTERM), 0);
    ASSERT_EQ(kill(doduv, SIGCONT), 0);
    EXPECT_TRUE(waitUntil([&] { return processEnded(doduv); }, 1000ms)) << "still running a second after SIGTERM";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(paneModes(), shellModes) << "the dying program set its own idea of the modes";
    EXPECT_EQ(tmux_->settledCapture().raw, shellScreen.raw) << "the shell's screen was written on";
    EXPECT_EQ(tmux_->display("#{cursor_x},#{cursor_y}"), cursor);
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
}

}  // namespace
}  // namespace doduv
