// A session with no controlling terminal (setsid, su - user -c): /dev/tty cannot be opened,
// but standard input and output are the terminal, so the editor runs on them, its keys act,
// and the terminal is put back at the end; with neither there is nothing to run in.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// The tty_nr field of /proc/PID/stat: 0 when the process has no controlling terminal.
long controllingTerminal(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 6; ++i) fields >> field;  // state, ppid, pgrp, session
    long tty = -1;
    fields >> tty;
    return tty;
}

class NoControllingTerminal : public TerminalRun {
   protected:
    // doduv under setsid in the pane, its standard streams redirected as given.
    void startInASessionOfItsOwn(const std::string& redirections) {
        if (shell("command -v setsid").empty()) DODUV_SKIP("setsid is not installed");
        term_ = "xterm-256color";
        tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", redirections,
                                "stty -g > stty.after; exec sleep 60", "setsid -w"));
        ASSERT_TRUE(waitForMenu()) << slurp(file("stderr.txt")) << tmux_->capture().raw;
        ASSERT_EQ(slurp("/proc/" + std::to_string(pid()) + "/comm"), "doduv\n") << "precondition: the pid is doduv's";
        ASSERT_EQ(controllingTerminal(pid()), 0) << "precondition: no controlling terminal";
    }
};

TEST_F(NoControllingTerminal, RunsOnStandardInputAndOutput) {
    startInASessionOfItsOwn("2> stderr.txt");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_EQ(tmux_->capture().text(25, 1, 30), "VX Configuration Program v1.05");
    tmux_->send("\x1b[B");
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; })) << tmux_->capture().raw;
    quitWithoutSaving();
    EXPECT_EQ(slurp(file("stderr.txt")), "");
    expectTerminalRestored();
}

// Standard input opened for reading only, as a shell's redirection opens it: the terminal is
// still put back, through standard output, when a signal ends the program.
TEST_F(NoControllingTerminal, AnEndingSignalPutsTheTerminalBackThroughStandardOutput) {
    startInASessionOfItsOwn("< \"$(tty)\" 2> stderr.txt");
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(shell("ls -l /proc/" + std::to_string(pid()) + "/fd/0 | cut -c2-3"), "r-\n")
        << "precondition: standard input is read-only";
    ASSERT_EQ(tmux_->display("#{alternate_on} #{mouse_any_flag}"), "1 1") << "precondition: the session is up";
    ASSERT_EQ(kill(pid(), SIGTERM), 0);
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "143\n");
    expectTerminalRestored();
}

TEST_F(NoControllingTerminal, WithoutATerminalOnStandardInputThereIsNothingToRunIn) {
    if (shell("command -v setsid").empty()) DODUV_SKIP("setsid is not installed");
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", "< /dev/null 2> stderr.txt",
                            "stty -g > stty.after; exec sleep 60", "setsid -w"));
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "1\n");
    EXPECT_EQ(slurp(file("stderr.txt")), "doduv: no terminal to run in (/dev/tty: No such device or address)\n");
    ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.after")).empty(); }));
    EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before")));
}

}  // namespace
}  // namespace doduv
