// A session with no controlling terminal (setsid, su - user -c): /dev/tty cannot be opened,
// but standard input and output are the terminal, so the editor runs on them, its keys act,
// and the terminal is put back at the end. Where either is not a terminal, or they are two
// different ones, there is nothing to run in: one line, exit 1, the terminal untouched. With
// a controlling terminal the same redirections run on /dev/tty.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/harness.h"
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
    // Nothing to run in: the one line, exit 1, nothing written to the terminal or to standard
    // output, the terminal's modes and the file as they were.
    void expectNothingToRunIn(const Tmux& tmux, const std::string& line) {
        ASSERT_TRUE(waitForStatus()) << tmux.capture().raw;
        EXPECT_EQ(status(), "1\n");
        EXPECT_EQ(slurp(file("stderr.txt")), line + "\n");
        EXPECT_EQ(slurp(file("out.txt")), "");
        expectModesAsBefore();
        EXPECT_EQ(tmux.display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}"), "0 1 0 0");
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    }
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

constexpr const char* noTerminal = "doduv: no terminal to run in (/dev/tty: No such device or address)";

TEST_F(NoControllingTerminal, WithoutATerminalOnBothStandardStreamsThereIsNothingToRunIn) {
    if (shell("command -v setsid").empty()) DODUV_SKIP("setsid is not installed");
    const char* redirections[] = {
        "> out.txt 2> stderr.txt",                // input the terminal, output a file
        "< /dev/null 2> stderr.txt",              // input no terminal, output the terminal
        "< VX.CFG > out.txt 2> stderr.txt",       // both files
        "< /dev/null > /dev/null 2> stderr.txt",  // neither a terminal, though both character devices
    };
    for (const char* r : redirections) {
        SCOPED_TRACE(r);
        for (const char* name : {"status", "stty.after", "out.txt"}) std::filesystem::remove(file(name));
        TempDir::write(file("out.txt"), "");
        Tmux tmux(dir_.string());
        tmux.start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", r, "stty -g > stty.after; exec sleep 60",
                              "setsid -w"));
        expectNothingToRunIn(tmux, noTerminal);
    }
}

// Keys would be read from one terminal and the screen drawn on another, in modes set on the
// first alone.
TEST_F(NoControllingTerminal, StandardInputAndOutputOnTwoTerminalsAreNoneToRunIn) {
    if (shell("command -v setsid").empty()) DODUV_SKIP("setsid is not installed");
    std::filesystem::create_directory(file("other"));
    tmux_->start("cd other; tty > tty.txt; stty -g > stty.before; exec sleep 60\n");
    ASSERT_TRUE(waitUntil([&] { return slurp(file("other/tty.txt")).rfind("/dev/pts/", 0) == 0; }));
    const std::string other = slurp(file("other/tty.txt")).substr(0, slurp(file("other/tty.txt")).size() - 1);
    TempDir::write(file("out.txt"), "");
    Tmux second(dir_.string());
    second.start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", "> " + other + " 2> stderr.txt",
                            "stty -g > stty.after; exec sleep 60", "setsid -w"));
    ASSERT_NE(second.display("#{pane_tty}"), other) << "precondition: two terminals";
    expectNothingToRunIn(second,
                         "doduv: no terminal to run in (/dev/tty: No such device or address; standard input "
                         "and output are two different terminals)");
    EXPECT_EQ(tmux_->capture().raw.find("Main Menu"), std::string::npos) << "drawn on the other terminal";
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}"), "0 1 0 0");
    EXPECT_EQ(shell("stty -g -F " + other), slurp(file("other/stty.before")));
}

// With its controlling terminal the program needs neither standard stream: it runs on /dev/tty.
TEST_F(NoControllingTerminal, WithAControllingTerminalTheSameRedirectionsRunOnIt) {
    for (const char* r : {"> out.txt 2> stderr.txt", "< /dev/null 2> stderr.txt", "< VX.CFG > out.txt 2> stderr.txt"}) {
        SCOPED_TRACE(r);
        for (const char* name : {"status", "stty.after", "out.txt"}) std::filesystem::remove(file(name));
        TempDir::write(file("out.txt"), "");
        tmux_ = std::make_unique<Tmux>(dir_.string());
        tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", r));
        ASSERT_TRUE(waitForMenu()) << slurp(file("stderr.txt")) << tmux_->capture().raw;
        ASSERT_NE(controllingTerminal(pid()), 0) << "precondition: a controlling terminal";
        tmux_->send("\x1b[B");
        EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; })) << tmux_->capture().raw;
        quitWithoutSaving();
        EXPECT_EQ(status(), "0\n");
        EXPECT_EQ(slurp(file("stderr.txt")), "");
        EXPECT_EQ(slurp(file("out.txt")), "");
        expectTerminalRestored();
    }
}

}  // namespace
}  // namespace doduv
