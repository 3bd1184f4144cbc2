// Job control beyond one stop, from an interactive bash in tmux: bg after a stop leaves the
// terminal to the shell until fg, a second stop in the same run comes back as whole as the
// first, and a signal that ends the program while it is in the background leaves the
// shell's screen and modes exactly as the shell has them.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

class JobControl : public TerminalRun {
   protected:
    // doduv started from an interactive shell, its bar moved to VX Colors so that a
    // screen brought back from the start could not pass for the one left.
    bool startFromShell() {
        if (shell("command -v bash").empty()) {
            [&] { DODUV_SKIP("bash is not installed"); }();
            return false;
        }
        term_ = "xterm-256color";
        tmux_->start("exec env -i PATH=/usr/bin:/bin HOME=" + dir_.string() +
                     " TERM=xterm-256color LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i\n");
        if (!waitUntil([&] { return tmux_->capture().row(1).find('$') != std::string::npos; })) return false;
        // No status written here: the shell would write 148 at the first stop.
        tmux_->send("stty -g > stty.before; sh -c 'echo $$ > pid; exec \"$0\"' " + std::string(DODUV_BINARY) +
                    " 2> stderr.txt\r");
        if (!waitForMenu()) return false;
        tmux_->send("\x1b[B");
        if (!waitUntil([&] { return barRow(tmux_->capture()) == 12; })) return false;
        menu_ = tmux_->settledCapture();
        return true;
    }
    // The pane's modes read from outside, so that nothing typed into the shell changes them.
    std::string paneModes() const { return shell("stty -g -F " + tmux_->display("#{pane_tty}") + " 2>&1"); }
    // Stopped from outside and back at the shell's prompt, with the shell's screen and modes.
    void stop() {
        const size_t stopsBefore = countOf(tmux_->capture().raw, "Stopped");
        ASSERT_EQ(kill(pid(), SIGTSTP), 0);
        ASSERT_TRUE(waitUntil([&] { return processState(pid()) == 'T'; })) << "not stopped";
        ASSERT_TRUE(waitUntil([&] { return countOf(tmux_->capture().raw, "Stopped") > stopsBefore; }))
            << tmux_->capture().raw;
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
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
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.after")).empty(); }));
        EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before")));
        EXPECT_EQ(slurp(file("stderr.txt")), "");
    }
    static size_t countOf(const std::string& s, const std::string& part) {
        size_t n = 0;
        for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
        return n;
    }
    Capture menu_;
};

TEST_F(JobControl, BgAfterAStopLeavesTheTerminalToTheShellUntilFg) {
    ASSERT_TRUE(startFromShell()) << tmux_->capture().raw;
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

TEST_F(JobControl, ASecondStopComesBackAsWholeAsTheFirst) {
    ASSERT_TRUE(startFromShell()) << tmux_->capture().raw;
    stop();
    fgAndExpectTheMenu(12);
    stop();
    fgAndExpectTheMenu(14);
    quitAndExpectTheShellsModes();
}

TEST_F(JobControl, EndingSignalInTheBackgroundLeavesTheShellsScreenAndModes) {
    ASSERT_TRUE(startFromShell()) << tmux_->capture().raw;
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
    EXPECT_TRUE(waitUntil(
        [&] {
            const char state = processState(doduv);
            return state == 0 || state == 'Z';
        },
        1000ms))
        << "still running a second after SIGTERM";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(paneModes(), shellModes) << "the dying program set its own idea of the modes";
    EXPECT_EQ(tmux_->settledCapture().raw, shellScreen.raw) << "the shell's screen was written on";
    EXPECT_EQ(tmux_->display("#{cursor_x},#{cursor_y}"), cursor);
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
}

}  // namespace
}  // namespace doduv
