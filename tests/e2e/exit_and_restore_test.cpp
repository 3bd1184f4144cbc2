// Every way out of the real binary in tmux: the ordinary end with its screen left behind,
// signals, the terminal closed under it, memory run out, a terminal it cannot drive, and
// redirected standard streams. Each leaves the terminal's modes, screen and cursor as they
// were, and each but the quit prompt leaves changes not saved in a rescue copy it names.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/unsaved_copy.h"
#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using TerminalEnd = TerminalRun;

// ---- the screen left behind ----

struct EndCase {
    const char* term;
    bool alternateScreen;  // smcup: the shell's screen comes back, else the program clears its own
    // Everything written after N at the quit prompt, padding left out: the colours and
    // attributes off, one erase in the terminal's own colours, the cursor, keypad and mouse
    // back, and the alternate screen left last.
    std::string endBytes;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.term; }

class ScreenAtTheEnd : public TerminalRun, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ScreenAtTheEnd, TheProgramsScreenDoesNotRemain) {
    const EndCase& ec = GetParam();
    if (!haveTerminfo(ec.term)) DODUV_SKIP("no terminfo entry for " << ec.term);
    ASSERT_EQ(haveCapability(ec.term, "smcup"), ec.alternateScreen) << "precondition: " << ec.term << "'s smcup";
    term_ = ec.term;
    tmux_->start(paneScript(std::string("export TERM=") + ec.term + " LANG=C.UTF-8 LC_ALL=C.UTF-8\necho shell-before"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->settledCapture();
    tmux_->recordOutput(file("end.bin"));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    expectTerminalRestored();
    std::string end = slurp(file("end.bin"));
    std::erase(end, '\0');
    EXPECT_EQ(end, ec.endBytes);

    const Capture after = tmux_->settledCapture();
    std::vector<std::string> want(25, std::string(80, ' '));
    if (ec.alternateScreen) want[0] = "shell-before" + std::string(68, ' ');
    EXPECT_EQ(after.block(1, 1, 80, 25), joinRows(want));
    // The terminal's own background, not black: on a terminal without an alternate screen
    // this is the screen the user is left with.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(after.at(x, y).bg, -1) << "at (" << x << "," << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenAtTheEnd,
                         ::testing::Values(EndCase{"xterm-256color", true,
                                                   "\x1b[39;49m\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[?1l\x1b>"
                                                   "\x1b[?1006;1000l\x1b[?1049l\x1b[23;0;0t"},
                                           EndCase{"screen", true,
                                                   "\x1b[39;49m\x1b[m\x0f\x1b[H\x1b[J\x1b[34h\x1b[?25h\x1b[?1l\x1b>"
                                                   "\x1b[?1006l\x1b[?1000l\x1b[?1049l"},
                                           EndCase{"linux", false,
                                                   "\x1b[39;49m\x1b[m\x0f\x1b[H\x1b[J\x1b[?25h\x1b[?0c"
                                                   "\x1b[?1006l\x1b[?1000l"},
                                           EndCase{"vt100", false, "\x1b[m\x0f\x1b[H\x1b[J\x1b[?1l\x1b>"}),
                         [](const auto& suite) {
                             std::string n = suite.param.term;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// ---- ends other than the quit prompt ----

TEST_F(TerminalEnd, StandardInputAndOutputRedirected) {
    if (!startProgram("xterm-256color", "", "< /dev/null > stdout.txt 2> stderr.txt")) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    quitWithoutSaving();
    EXPECT_EQ(slurp(file("stdout.txt")), "");
    expectTerminalRestored();
}

TEST_F(TerminalEnd, TerminalItCannotDriveIsRefusedCleanly) {
    const struct {
        const char* setup;
        const char* message;
        const char* prefix = "";  // doduv runs under it
    } cases[] = {
        {"export TERM=no-such-terminal", "unknown terminal type \"no-such-terminal\""},
        {"unset TERM", "TERM is not set"},
        {"export TERM=dumb", "cannot place the cursor"},
        // Reported escaped: the terminal must not take the name for a request to answer.
        {"export TERM=\"$(printf 'vt100\\033[6n')\"", "unknown terminal type \"vt100\\x1b[6n\""},
    // What kept the entry from being read, not a type nobody knows. (Not under the
    // sanitizers: their own checks need descriptors the limit leaves none of.)
#ifndef __SANITIZE_ADDRESS__
        {"export TERM=xterm-256color",
         "doduv: cannot read terminal type \"xterm-256color\" from terminfo: Too many open files",
         "prlimit --nofile=4 --"},
#endif
        {"mkdir -p ti/b && printf junk > ti/b/broken && export TERMINFO=$PWD/ti TERM=broken",
         "terminal type \"broken\" has a terminfo entry that cannot be used ("},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        Tmux tmux(dir_.string());
        tmux.start(paneScript(c.setup, "2> stderr.txt", "stty -g > stty.after; exec sleep 60", c.prefix));
        ASSERT_TRUE(waitForStatus()) << c.setup;
        EXPECT_EQ(status(), "1\n") << c.setup;
        const std::string err = slurp(file("stderr.txt"));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.setup << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        SCOPED_TRACE(c.setup);
        expectModesAsBefore();
    }
}

struct SignalCase {
    int sig;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class SignalDuringMenu : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringMenu, EndsWithItsCodeRestoresAndWritesNothing) {
    const std::string config = defaultConfig();
    ASSERT_EQ(config.size(), 271u);
    test::TempDir::write(file("VX.CFG"), config);
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_), {});
    const pid_t doduv = pid();
    ASSERT_EQ(slurp("/proc/" + std::to_string(doduv) + "/comm"), "doduv\n") << "precondition: the pid is doduv's";
    ASSERT_NE(processState(doduv), 0) << "precondition: it runs";
    ASSERT_EQ(kill(doduv, GetParam().sig), 0);
    const auto sent = Clock::now();
    ASSERT_TRUE(waitForStatus());
    EXPECT_LT(Clock::now() - sent, 1000ms);
    EXPECT_EQ(status(), std::to_string(128 + GetParam().sig) + "\n") << "the shell must see the signal";
    EXPECT_EQ(slurp(file("VX.CFG")), config);
    expectTerminalRestored();
    // status and stty.after are the only files made since the menu came up
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), filesBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringMenu,
                         ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"},
                                           SignalCase{SIGINT, "INT"}, SignalCase{SIGQUIT, "QUIT"}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// Watches the process after the pane is killed: it must end within a second, and
// use next to no CPU while it still runs.
void expectEndsQuietlyAfterKill(Tmux& tmux, pid_t pid) {
    const long idleStart = cpuTicks(pid);
    ASSERT_GE(idleStart, 0);
    std::this_thread::sleep_for(500ms);
    const long idleEnd = cpuTicks(pid);
    EXPECT_LE(idleEnd - idleStart, 5) << "CPU used while waiting for a key";
    tmux.cmd("kill-pane");
    const auto killed = Clock::now();
    long last = idleEnd;
    while (Clock::now() - killed < 3000ms) {
        const long t = cpuTicks(pid);
        if (t < 0) break;
        last = t;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(Clock::now() - killed, 1000ms) << "still running after the terminal closed";
    EXPECT_LE(last - idleEnd, 10) << "CPU used after the terminal closed";
}

TEST_F(TerminalEnd, KilledPaneEndsTheProcess) {
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
}

TEST_F(TerminalEnd, KilledPaneEndsTheProcessEvenWithHangUpIgnored) {
    // As under nohup: the hang-up stays ignored, so only the dead terminal can end it, by its own exit.
    tmux_->start(paneScript("trap '' HUP\nexport TERM=xterm-256color LC_ALL=C.UTF-8", "2> stderr.txt", ""));
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "5\n") << "the code for a terminal that closed under the program";
}

// ---- changes not saved, at every way out ----

class ChangesNotSaved : public TerminalRun {
   protected:
    // The program at the main menu after a change (VX Defaults, the first setting stepped),
    // or after the keys given. Its standard error is its own: the shell's word on a signal
    // goes to the pane. setup runs in the pane's shell first, then, after the program, tail.
    void startAndChange(const std::string& keys = "\r\x1b[C\x1b", const std::string& setup = "",
                        const std::string& env = "", const std::string& tail = "stty -g > stty.after; exec sleep 60") {
        term_ = "xterm-256color";
        tmux_->start(paneScript(setup + "\nexport TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env, "", tail,
                                "sh -c 'exec \"$0\" 2> stderr.txt'"));
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        tmux_->send(keys);
        ASSERT_TRUE(waitUntil([&] { return menuShown(tmux_->capture()) && tmux_->capture().at(30, 10).bg == 7; }))
            << tmux_->capture().raw;
        tmux_->settledCapture();
    }
    std::string err() const { return slurp(file("stderr.txt")); }
};

class EndingSignalAfterAChange : public ChangesNotSaved, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalAfterAChange, LeavesItInARescueCopyThatOneLineNames) {
    startAndChange();
    ASSERT_EQ(kill(pid(), GetParam().sig), 0);
    ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
    EXPECT_EQ(status(), std::to_string(128 + GetParam().sig) + "\n") << err();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    expectTerminalRestored();
    expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), err(),
                         std::string("doduv: ended by SIG") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalAfterAChange,
                         ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"},
                                           SignalCase{SIGINT, "INT"}, SignalCase{SIGQUIT, "QUIT"}),
                         [](const auto& suite) { return std::string(suite.param.name); });

// Stepped forward and back: the record is what was loaded, so nothing is unsaved.
TEST_F(ChangesNotSaved, AChangeUndoneLeavesNothing) {
    startAndChange("\r\x1b[C\x1b[D\x1b");
    ASSERT_EQ(kill(pid(), SIGTERM), 0);
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "143\n");
    EXPECT_EQ(err(), "");
    EXPECT_EQ(unsavedCopiesIn(dir_.string()), std::vector<std::string>{});
}

// The pane killed: the terminal hangs up under the program (SIGHUP), or, with the hang-up
// ignored as under nohup, its next read fails (exit 5). Either way the change is kept.
TEST_F(ChangesNotSaved, TerminalClosedLeavesThemInARescueCopy) {
    for (const bool hangUpIgnored : {false, true}) {
        SCOPED_TRACE(hangUpIgnored ? "hang-up ignored" : "hang-up");
        for (const std::string& n : unsavedCopiesIn(dir_.string())) std::filesystem::remove(file(n));
        std::filesystem::remove(file("status"));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        // A shell that ignores the hang-up outlives its pane: it ends once the program has.
        startAndChange("\r\x1b[C\x1b", hangUpIgnored ? "trap '' HUP" : "", "",
                       hangUpIgnored ? "exit 0" : "stty -g > stty.after; exec sleep 60");
        const pid_t program = pid();
        tmux_->cmd("kill-pane");
        ASSERT_TRUE(waitUntil([&] { return processEnded(program); })) << "still running after its terminal went";
        if (hangUpIgnored) {
            ASSERT_TRUE(waitForStatus());
            EXPECT_EQ(status(), "5\n");
            expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), err(),
                                 "doduv: the terminal closed; nothing was saved", " (error 5)");
        } else if (err().rfind("doduv: ended by SIGHUP", 0) == 0) {
            expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), err(), "doduv: ended by SIGHUP");
        } else {
            // The read that fails may come before the hang-up's signal is delivered: the kernel
            // wakes the reader and signals the process group on the same hang-up, in either order.
            expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), err(),
                                 "doduv: the terminal closed; nothing was saved", " (error 5)");
        }
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    }
}

// The sanitizers' allocator takes no notice of the limit the way the C library's does.
#ifndef __SANITIZE_ADDRESS__
// Memory runs out after a change: the running program's address space is capped where it
// stands, with the C library's allocator told to keep nothing spare (no caches, no padding,
// every block its own mapping), so the next allocation, the editor's screen copy, fails.
TEST_F(ChangesNotSaved, OutOfMemoryLeavesThemInARescueCopy) {
    if (shell("command -v prlimit").empty()) DODUV_SKIP("prlimit is not installed");
    startAndChange("\r\x1b[C\x1b", "",
                   "GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.mxfast=0:glibc.malloc.trim_threshold=0:"
                   "glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=0");
    const std::string size = shell("awk '/^VmSize/ { print $2 * 1024 }' /proc/" + std::to_string(pid()) + "/status");
    ASSERT_FALSE(size.empty());
    ASSERT_EQ(shell("prlimit --pid " + std::to_string(pid()) + " --as=" + size.substr(0, size.size() - 1) +
                    ": && echo capped"),
              "capped\n");
    tmux_->send("\r");
    ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
    EXPECT_EQ(status(), "12\n") << err();
    expectTerminalRestored();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    // The screen copy's own report, or the plain one where the allocation that failed was another.
    const std::string report = err().rfind("doduv: out of memory for a screen copy;", 0) == 0
                                   ? "doduv: out of memory for a screen copy"
                                   : "doduv: out of memory";
    expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), err(), report, " (error 12)");
}
#endif

}  // namespace
}  // namespace doduv
