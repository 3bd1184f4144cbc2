// Signals against the real binary in a real terminal: every signal whose default action
// ends the process, sent in the middle of a save, must leave the terminal's modes as they
// were, no half-written copy, and the version being saved in a rescue copy that one line
// names; SIGTERM, SIGHUP and a real-time signal must end it within a second even when
// nothing reads the terminal; a stop from an interactive shell and fg must bring back the
// whole screen with the program's own modes, Ctrl-C still only a key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "e2e/unsaved_copy.h"
#include "support/harness.h"
#include "support/pty_driver.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

struct SignalCase {
    int sig;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

std::vector<std::string> dirEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The signal arrives as the save syncs its new copy: strace raises it on the first fsync,
// the one of the copy, so the copy exists and the old file is still in place. The copy
// goes, and the version being saved stays, in a rescue copy.
class EndingSignalDuringSave : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalDuringSave, RestoresTheTerminalKeepsTheChangesAsideAndDiesOfIt) {
    if (!straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
    const int sig = GetParam().sig;
    const std::string config = defaultConfig();
    // Core dumps off, so the only new files are the ones the script writes.
    const std::string run =
        "export TERM=xterm-256color LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0\nulimit -c 0\n"
        "stty -g > stty.before\n"
        "strace -o /dev/null -e trace=fsync -e inject=fsync:signal=" +
        std::to_string(sig) + ":when=1 sh -c 'echo $$ > pid; exec \"$0\" 2> stderr.txt' " + std::string(DODUV_BINARY) +
        "\n"
        "echo $? > status\nstty -g > stty.after; exec sleep 60\n";
    tmux_->start(run);
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const std::vector<std::string> before = dirEntries(dir_);
    tmux_->send("\x1b[B\r");  // VX Colors
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(30, 4, 20).find("Sample Screen") != std::string::npos; }));
    tmux_->send("\x1b[C\x1b");  // a change (the border colour up one), back to the menu
    ASSERT_TRUE(waitForMenu());
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
    EXPECT_EQ(status(), std::to_string(128 + sig) + "\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")), config) << "the old file stays until the rename";
    expectTerminalRestored();
    expectOneUnsavedCopy(dir_.string(), defaultConfigWith({{4, "10"}, {27, "<DIR>"}}), slurp(file("stderr.txt")),
                         std::string("doduv: ended by SIG") + GetParam().name);
    std::vector<std::string> after = dirEntries(dir_);
    std::erase_if(after, [](const std::string& n) {
        return n == "status" || n == "stty.after" || n.rfind("VX.CFG.unsaved-", 0) == 0;
    });
    EXPECT_EQ(after, before) << "the save's copy or another file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalDuringSave,
    ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"}, SignalCase{SIGINT, "INT"},
                      SignalCase{SIGQUIT, "QUIT"}, SignalCase{SIGUSR1, "USR1"}, SignalCase{SIGUSR2, "USR2"},
                      SignalCase{SIGPIPE, "PIPE"}, SignalCase{SIGALRM, "ALRM"}, SignalCase{SIGVTALRM, "VTALRM"},
                      SignalCase{SIGPROF, "PROF"}, SignalCase{SIGXCPU, "XCPU"}, SignalCase{SIGIO, "IO"},
                      SignalCase{SIGPWR, "PWR"}, SignalCase{SIGSTKFLT, "STKFLT"}, SignalCase{SIGRTMIN, "RTMIN"},
                      SignalCase{SIGRTMAX, "RTMAX"}, SignalCase{SIGABRT, "ABRT"}, SignalCase{SIGSEGV, "SEGV"},
                      SignalCase{SIGBUS, "BUS"}, SignalCase{SIGFPE, "FPE"}, SignalCase{SIGILL, "ILL"},
                      SignalCase{SIGTRAP, "TRAP"}, SignalCase{SIGSYS, "SYS"}),
    [](const auto& suite) { return std::string(suite.param.name); });

// ---- a terminal that stops reading ----

// A directory with a settings file, for runs on a pseudo-terminal of the test's own.
class PtyTest : public ::testing::Test {
   protected:
    void SetUp() override { TempDir::write((dir_ / "VX.CFG").string(), defaultConfig()); }
    static bool menuOn(const TerminalModel& m) { return m.text(7, 35, 9) == "Main Menu"; }
    ScratchDir scratch_{"doduv-pty", 0755};
    std::filesystem::path dir_ = scratch_.path();
};

class ReaderStops : public PtyTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ReaderStops, SignalEndsTheProgramWithinASecond) {
    PtyRun run(dir_.string(), PtyRun::usualEnvironment());
    ASSERT_TRUE(run.readUntil(menuOn)) << "the menu never came";
    // From now on nothing reads: every resize makes a full repaint, until the writes block.
    for (int i = 0; i < 400 && run.blockedIn() != SYS_write; ++i) {
        run.resize(i % 2 ? 81 : 80, 25);
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(run.blockedIn(), SYS_write) << "the program is not blocked writing to the terminal";
    ASSERT_EQ(kill(run.pid(), GetParam().sig), 0);
    const std::optional<int> status = run.waitForExit(1000ms);
    ASSERT_TRUE(status.has_value()) << "still running a second after SIG" << GetParam().name;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().sig) << "wait status " << *status;
    EXPECT_EQ(run.modes(), run.initialModes()) << "the terminal's modes are not back";
    EXPECT_EQ(slurp((dir_ / "VX.CFG").string()), defaultConfig());
}

INSTANTIATE_TEST_SUITE_P(Signals, ReaderStops,
                         ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"},
                                           SignalCase{SIGINT, "INT"}, SignalCase{SIGQUIT, "QUIT"},
                                           SignalCase{SIGRTMIN, "RTMIN"}, SignalCase{SIGRTMAX, "RTMAX"}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// ---- stop and continue from an interactive shell ----

int menuBarRow(const Capture& c) {
    for (int row : {10, 12, 14, 16})
        if (c.at(30, row).bg == 7) return row;
    return 0;
}

class StopFromOutside : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StopFromOutside, FgBringsBackTheWholeScreenAndTheProgramsModes) {
    const int sig = GetParam().sig;
    if (!startShell()) return;
    runFromShell();
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\x1b[B");
    ASSERT_TRUE(waitUntil([&] { return menuBarRow(tmux_->capture()) == 12; }));
    const Capture before = tmux_->settledCapture();

    ASSERT_NO_FATAL_FAILURE(stopFromOutside(sig));
    if (sig == SIGTSTP) {
        // Stopped cleanly: the shell's screen, cursor and modes, as after an ordinary end.
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
        EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), "0") << "mouse reporting left on while stopped";
        tmux_->send("stty -g > stty.stopped\r");
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.stopped")).empty(); }));
        EXPECT_EQ(slurp(file("stty.stopped")), slurp(file("stty.before")));
    }
    tmux_->send("fg; echo $? > status\r");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == before.raw; })) << "the screen is not back as it was:\n"
                                                                               << tmux_->capture().raw;
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag}"), "1 0");
    EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), "1") << "mouse reporting not back after fg";

    tmux_->send("\x1b[B");  // raw and without echo again: the bar moves, nothing shows
    ASSERT_TRUE(waitUntil([&] { return menuBarRow(tmux_->capture()) == 14; })) << tmux_->capture().raw;
    const Capture moved = tmux_->settledCapture();
    tmux_->send("\x03\x1a");  // Ctrl-C and Ctrl-Z typed: keys, no signals
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(processState(pid()), 'T');
    EXPECT_FALSE(exists("status")) << "Ctrl-C or Ctrl-Z ended the program";
    EXPECT_EQ(tmux_->capture().raw, moved.raw);

    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    tmux_->send("stty -g > stty.after\r");
    expectModesAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopFromOutside,
                         ::testing::Values(SignalCase{SIGTSTP, "TSTP"}, SignalCase{SIGSTOP, "STOP"}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// ---- signals that do not end it, and a terminal that is gone ----

using PtySession = PtyTest;

// SIGCONT without a stop, a resize, a child's end, urgent data: each interrupts the key
// read, and none may be taken for a terminal that has gone away.
TEST_F(PtySession, SignalsThatDoNotEndItLeaveItRunning) {
    PtyRun run(dir_.string(), PtyRun::usualEnvironment());
    ASSERT_TRUE(run.readUntil(menuOn));
    for (int round = 0; round < 3; ++round)
        for (int sig : {SIGCONT, SIGWINCH, SIGCHLD, SIGURG}) {
            ASSERT_EQ(kill(run.pid(), sig), 0);
            std::this_thread::sleep_for(20ms);
        }
    run.settle();
    EXPECT_FALSE(run.waitForExit(0ms).has_value()) << slurp((dir_ / "stderr.txt").string());
    run.send("\x1b[B");
    EXPECT_TRUE(run.readUntil([](const TerminalModel& m) { return m.at(11, 29).bg == 7; })) << "Down did not act";
    EXPECT_TRUE(run.quitWithoutSaving());
}

// A storm of resizes: whenever the last of them lands, between frames, during one or just
// before the wait for a key, it is taken, and the screen is drawn for the size the terminal
// has then, without a key to wake it: the too-small message naming 60x20, or the menu.
TEST_F(PtySession, NoResizeOfAStormIsMissed) {
    PtyRun run(dir_.string(), PtyRun::usualEnvironment());
    ASSERT_TRUE(run.readUntil(menuOn));
    const int sizes[][2] = {{60, 20}, {100, 30}, {80, 24}, {81, 25}, {40, 10}, {80, 25}};
    auto drawnFor = [](bool small) {
        return [small](const TerminalModel& m) {
            if (small) return m.text(0, 0, 42) == "doduv needs 80x24; this terminal is 60x20.";
            return menuOn(m) && m.text(0, 24, 30) == "VX Configuration Program v1.05" &&
                   m.text(24, 31, 17) == "Press F1 For Help";
        };
    };
    for (int round = 0; round < 30; ++round) {
        const bool small = round % 2 == 0;
        for (int i = 0; i <= round % 6; ++i) run.resize(sizes[(round + i) % 6][0], sizes[(round + i) % 6][1]);
        run.resize(small ? 60 : 80, small ? 20 : 25);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 5));
        ASSERT_TRUE(run.readUntil(drawnFor(small)))
            << "round " << round << ": not drawn for the last size; the top row shows " << run.screen().text(0, 0, 80);
        run.settle(std::chrono::milliseconds(30));
        ASSERT_TRUE(drawnFor(small)(run.screen())) << "round " << round << ": a later frame for another size";
    }
    EXPECT_TRUE(run.quitWithoutSaving());
}

// With the hang-up ignored (nohup), only the dead terminal can end the run: exit 5.
TEST_F(PtySession, TerminalGoneEndsWithExit5) {
    PtyRun run(dir_.string(), PtyRun::usualEnvironment(), 80, 25, {SIGHUP});
    ASSERT_TRUE(run.readUntil(menuOn));
    run.hangUp();
    const std::optional<int> status = run.waitForExit(1000ms);
    ASSERT_TRUE(status.has_value()) << "still running a second after the terminal went";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 5) << "wait status " << *status;
    EXPECT_EQ(slurp((dir_ / "stderr.txt").string()), "doduv: the terminal closed; nothing was saved (error 5)\n");
    EXPECT_EQ(slurp((dir_ / "VX.CFG").string()), defaultConfig());
}

}  // namespace
}  // namespace doduv
