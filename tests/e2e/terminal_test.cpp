// The real binary in a real terminal: tmux on a private socket, 80x25, keys sent as
// the bytes a terminal would send, the screen read back with capture-pane -e.
// Skipped with a message where tmux or a terminfo entry is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// ---- the title screen in each kind of terminal ----

struct TermCase {
    // Exported as TERM in the pane, and also the key for the terminfo lookups that decide whether
    // the case runs and whether the cursor is checked.
    const char* term;
    // Goes into both LANG and LC_ALL. The exact string "C" switches the test to line-drawing
    // letters; any other value is taken as UTF-8.
    const char* locale;
    Palette palette;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TermCase;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term << " " << c.locale; }

class EachTerminal : public TerminalRun, public ::testing::WithParamInterface<TermCase> {};

// Cells are sampled from one capture, so they all belong to the same moment. The expected colours
// are the same for every terminal; the palette passed along with them is what differs.
TEST_P(EachTerminal, TitleScreenGlyphsAndColours) {
    const TermCase& tc = GetParam();
    if (!haveTerminfo(tc.term)) DODUV_SKIP("no terminfo entry for " << tc.term);
    tmux_->start(paneScript(std::string("export TERM=") + tc.term + " LANG=" + tc.locale + " LC_ALL=" + tc.locale));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const Capture c = tmux_->capture();
    const Palette p = tc.palette;
    const bool utf8 = std::string(tc.locale) != "C";
    // In the C locale the shade and the corner come through the VT100 line-drawing set, where "a"
    // is the checkerboard and "l" the upper left corner.
    const std::string shadeGlyph = utf8 ? shade : "a", cornerGlyph = utf8 ? doubleTopLeft : "l";

    EXPECT_EQ(c.text(25, 1, 30), "VX Configuration Program v1.05");
    // The glyph handed in is the one just captured, so this loop tests colours alone; the text was
    // compared above. Columns 25 to 54 are its 30 characters.
    for (int x = 25; x <= 54; ++x) expectCell(c, x, 1, c.at(x, 1).glyph, p, white, blue);
    for (int y : {2, 7, 20, 24})
        for (int x = 1; x <= 80; ++x) {
            expectCell(c, x, y, shadeGlyph, p, lightGrey, blue);
            // Tells a line-drawing "a" from a plain letter a, which would have the same glyph.
            EXPECT_EQ(c.at(x, y).acs, !utf8);
        }
    EXPECT_EQ(c.text(32, 25, 17), "Press F1 For Help");
    for (int x = 32; x <= 48; ++x) expectCell(c, x, 25, c.at(x, 25).glyph, p, white, blue);
    // The blank just left of the hint is light grey, not white, so the hint's own colour must
    // start exactly at column 32.
    expectCell(c, 31, 25, " ", p, lightGrey, blue);

    expectCell(c, 25, 8, cornerGlyph, p, lightMagenta, magenta);
    EXPECT_EQ(c.text(36, 8, 9), "Main Menu");
    expectCell(c, 36, 8, "M", p, yellow, magenta);
    expectCell(c, 35, 10, "V", p, black, lightGrey);  // the bar
    expectCell(c, 27, 10, " ", p, black, lightGrey);
    expectCell(c, 36, 12, "V", p, black, magenta);
    expectCell(c, 56, 9, shadeGlyph, p, darkGrey, black);  // the shadow keeps the shade
    // A terminal without civis has no sequence to hide the cursor, so there the flag is left
    // unchecked.
    if (haveCapability(tc.term, "civis")) {
        EXPECT_EQ(tmux_->display("#{cursor_flag}"), "0") << "the cursor is hidden on the menu";
    }

    quitWithoutSaving();
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, EachTerminal,
    ::testing::Values(TermCase{"xterm-256color", "C.UTF-8", Palette::colors16},
                      TermCase{"xterm", "C.UTF-8", Palette::colors8}, TermCase{"screen", "C.UTF-8", Palette::colors8},
                      TermCase{"tmux", "C.UTF-8", Palette::colors8}, TermCase{"linux", "C.UTF-8", Palette::colors8},
                      TermCase{"vt100", "C.UTF-8", Palette::mono}, TermCase{"xterm-256color", "C", Palette::colors16}),
    [](const auto& suite) {
        // gtest allows letters, digits and underscores in a parameter's name, and names must be
        // unique: "xterm-256color" with "C.UTF-8" gives xterm_256color_C_UTF_8, and with "C" gives
        // xterm_256color_C.
        std::string n = std::string(suite.param.term) + "_" + suite.param.locale;
        // The cast matters because isalnum is undefined for a negative char.
        for (char& ch : n)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

// ---- keys ----

using TerminalKeys = TerminalRun;

// Finds the bar by its light grey background (7) at column 30 of the four item rows. The rows are
// those of an uncentred 80x25 screen. With no bar there it returns 0, which matches no expected
// row, so callers that poll simply go on waiting.
int barRow(const Capture& c) {
    for (int row : {10, 12, 14, 16})
        if (c.at(30, row).bg == 7) return row;
    return 0;
}

TEST_F(TerminalKeys, EveryEncodingMovesTheBarAndNothingElseLeaksThrough) {
    if (!haveTerminfo("xterm")) DODUV_SKIP("no terminfo entry for xterm");
    tmux_->start(paneScript("export TERM=xterm LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    // The steps build on each other from row 10: 12, 14, 12, 10, 12, 14, 12, 14. Each expected row
    // differs from the one before, so a stale screen can't pass; a step inserted or removed shifts
    // the rows that follow.
    const struct {
        const char* what;
        std::string bytes;
        int row;
    } steps[] = {
        {"CSI down", "\x1b[B", 12},
        {"SS3 down", "\x1bOB", 14},
        {"CSI up", "\x1b[A", 12},
        {"keypad 8 in application mode", "\x1bOx", 10},
        {"keypad 2 in application mode", "\x1bOr", 12},
        {"ctrl down", "\x1b[1;5B", 14},
        {"VT220 up after F-keys and unknown sequences",
         "\x1b[11~\x1bOP\x1b[[A\x1b[15~\x1b[21~\x1b[24~\x1b[?1;2c\x1b[Z\x1b[2~\x1b[3~\x1b[A", 12},
        {"Linux-console F5 then down", "\x1b[[E\x1b[B", 14},
    };
    for (const auto& s : steps) {
        tmux_->send(s.bytes);
        EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == s.row; }, 2000ms))
            << s.what << ": bar on row " << barRow(tmux_->capture());
    }
    // A wrongly recognised Escape may act late, so time must pass before the absence of the prompt
    // means anything.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture())) << "a sequence was taken for Escape";
    tmux_->send("\x1b[6~");  // PgDn opens the quit prompt
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

TEST_F(TerminalKeys, EscapeActsAtOnce) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    // Taken before the key is sent, so the measured time includes tmux and the polling. The wait
    // below allows 3000ms, more than the 700ms limit, so a slow answer is reported as slow and not
    // just as missing.
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 3000ms));
    EXPECT_LT(Clock::now() - sent, 700ms) << "ncurses' own delay of a second is far too slow";
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
}

// ncurses reads ESCDELAY in milliseconds. The prompt must still be absent at 1000ms, ahead of the
// 1500ms set here, and then appear within the longer wait.
TEST_F(TerminalKeys, UsersEscapeDelayIsHonoured) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8 ESCDELAY=1500"));
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    // An absolute deadline keeps the time spent sending from being added to the second, which
    // leaves about 500ms of margin before the delay runs out.
    std::this_thread::sleep_until(sent + 1000ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture()));
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 4000ms));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
}

// ---- size ----

using TerminalSize = TerminalRun;

TEST_F(TerminalSize, TooSmallWaitsThenComesBackExactly) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    // The raw capture carries the colour sequences too, so the comparison at the end covers
    // colours as well as text.
    const std::string before = tmux_->capture().raw;

    tmux_->resize(60, 20);
    ASSERT_TRUE(waitUntil([&] {
        const Capture c = tmux_->capture();
        return c.row(1).find("80x24") != std::string::npos && c.row(1).find("60x20") != std::string::npos;
    })) << tmux_->capture().raw;
    const Capture small = tmux_->capture();
    for (int y = 2; y <= 20; ++y) EXPECT_EQ(small.text(1, y, 60), std::string(60, ' ')) << "row " << y;
    // Keys that would open the quit prompt, or move the bar, must do nothing now.
    tmux_->send("\x1b");
    tmux_->send("\x1b[B");
    // The keys need time to be read while the terminal is small; read after it grows, they would
    // act on the menu.
    std::this_thread::sleep_for(300ms);

    tmux_->resize(100, 30);  // centred in a larger terminal
    // Centring 80x25 in 100x30 shifts the screen by (100-80)/2 = 10 columns and (30-25)/2 = 2
    // rows, so the title moves from column 25, row 1 to 35, 3.
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(35, 3, 30) == "VX Configuration Program v1.05"; }))
        << tmux_->capture().raw;
    EXPECT_EQ(tmux_->capture().text(46, 10, 9), "Main Menu");

    tmux_->resize(80, 25);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == before; })) << tmux_->capture().raw;
    tmux_->send("\x1b[B");  // keys act again
    // Row 12 is one step from row 10. Had the earlier Down been kept, the bar would land on 14.
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; }));
    quitWithoutSaving();
}

// ---- every way out ----

using TerminalEnd = TerminalRun;

// The menu has to reach the pane although neither standard input nor output is the terminal, and
// none of the screen's bytes may end up in stdout.txt.
TEST_F(TerminalEnd, StandardInputAndOutputRedirected) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", "< /dev/null > stdout.txt 2> stderr.txt"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    quitWithoutSaving();
    EXPECT_EQ(slurp(file("stdout.txt")), "");
    expectTerminalRestored();
}

TEST_F(TerminalEnd, TerminalItCannotDriveIsRefusedCleanly) {
    const struct {
        const char* setup;
        const char* message;
    } cases[] = {
        {"export TERM=no-such-terminal", "unknown terminal type \"no-such-terminal\""},
        {"unset TERM", "TERM is not set"},
        {"export TERM=dumb", "cannot place the cursor"},
    };
    for (const auto& c : cases) {
        // Files left by the previous case would satisfy the waits below before this case had run.
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        Tmux tmux(dir_.string());
        tmux.start(paneScript(c.setup));
        ASSERT_TRUE(waitForStatus()) << c.setup;
        EXPECT_EQ(status(), "1\n") << c.setup;
        const std::string err = slurp(file("stderr.txt"));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.setup << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Waits for content, not mere existence, since a file can be there before its text is
        // written.
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.after")).empty(); }));
        EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before"))) << c.setup;
    }
}

struct SignalCase {
    int sig;
    // Without the SIG prefix, which PrintTo adds; it also serves as the test's name, so it must be
    // unique.
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class SignalDuringMenu : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringMenu, EndsRestoresAndWritesNothing) {
    const std::string config = defaultConfig();
    ASSERT_EQ(config.size(), 271u);
    test::TempDir::write(file("VX.CFG"), config);
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    // Counted once the menu is up, so files made during startup are in the baseline and a stray
    // temporary or rescue file would show.
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_), {});
    ASSERT_EQ(kill(pid(), GetParam().sig), 0);
    const auto sent = Clock::now();
    ASSERT_TRUE(waitForStatus());
    EXPECT_LT(Clock::now() - sent, 1000ms);
    // A shell reports a command killed by signal n as 128 + n: SIGTERM is 15, so the file holds
    // 143.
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

// utime + stime in clock ticks, or -1 once the process has ended (gone, or a zombie).
long cpuTicks(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or a ")", so the last one
    // is the mark to count from.
    const size_t close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos) return -1;
    // Skips ") " to land on the state, field 3. Ten more fields are then dropped, which leaves
    // utime (14) and stime (15) next.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") return -1;
    std::string skip;
    for (int i = 0; i < 10; ++i) fields >> skip;  // fields 4-13
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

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
    // Keeps the last reading from the living process, because cpuTicks gives -1 after the end and
    // that would spoil the difference.
    long last = idleEnd;
    // Runs past the one-second limit so that a slow end is still measured, but stops at three
    // seconds if the process hangs.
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
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
}

TEST_F(TerminalEnd, KilledPaneEndsTheProcessEvenWithHangUpIgnored) {
    // As under nohup: the hang-up stays ignored, so only the dead terminal can end it.
    tmux_->start(paneScript("trap '' HUP\nexport TERM=xterm-256color LC_ALL=C.UTF-8", "2> stderr.txt", ""));
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
    // The shell ignores the hang-up as well, so it outlives the pane and can still write the
    // status.
    ASSERT_TRUE(waitForStatus());
    EXPECT_NE(status(), "0\n");
    // With the check above this leaves 1 to 127; death by SIGHUP would give 129.
    EXPECT_LT(std::atoi(status().c_str()), 128) << "ended by its own exit, not a signal";
}

}  // namespace
}  // namespace doduv
