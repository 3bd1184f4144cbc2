// Blinking cells through the real binary in tmux: where the terminal draws no blink
// (xterm-kitty's entry has none; alacritty and rxvt-unicode draw none) the program shows
// the picker's second row on and off itself, rewriting only those cells; where the terminal
// blinks it sends the attribute and the row stands still; DODUV_BLINK overrides either
// way. An idle screen makes no system call, a blinking one only its phases, and a stop, a
// resize and the too-small message leave the blink as they found it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

constexpr int swatchRow = 20;  // the picker's blinking row: colours 17-31, from column 12

bool blinkingCell(int x, int y) { return y == swatchRow && x >= 12 && x < 72 && (x - 12) % 4 < 2; }

// '1' where the second row shows its blocks, '0' where it shows blanks, '?' otherwise.
char phaseOf(const Capture& c) {
    const std::string s = c.text(12, swatchRow, 2);
    return s == "\u2588\u2588" ? '1' : s == "  " ? '0' : '?';
}

class Blink : public TerminalRun {
   protected:
    // The grid, then the picker on entry 1, its cursor on colour 13 of the first row.
    bool openPicker() {
        if (!waitForMenu()) return false;
        tmux_->send("\x1b[B\x1b[B\r");
        waitForText(30, 7, "Extensions And Colors");
        grid_ = tmux_->settledCapture();
        tmux_->send("\r");
        waitForText(35, 16, "Select Color");
        picker_ = tmux_->capture();
        return phaseOf(picker_) == '1';
    }
    // Captures one after another, for `span` or until the phases seen (each change once)
    // hold `until`. Each must look like the picker but for the blinking cells, and no cell
    // of the second row may carry the blink attribute unless `attribute`.
    std::string phasesOver(std::chrono::milliseconds span, const std::string& until = "", bool attribute = false) {
        std::string seen;
        const auto end = Clock::now() + span;
        while (Clock::now() < end && (until.empty() || seen.find(until) == std::string::npos)) {
            const Capture c = tmux_->capture();
            const char phase = phaseOf(c);
            if (seen.empty() || seen.back() != phase) seen += phase;
            EXPECT_EQ(firstDifferenceIn(c, picker_, 80, 25, blinkingCell), "") << "not only the blinking cells changed";
            for (int x = 12; x < 72; ++x)
                if (blinkingCell(x, swatchRow) && c.at(x, swatchRow).blink != attribute) {
                    ADD_FAILURE() << "(" << x << "," << swatchRow << ") " << (attribute ? "lacks" : "has")
                                  << " the blink attribute:\n"
                                  << c.rawRow(swatchRow);
                    return seen;
                }
            std::this_thread::sleep_for(30ms);
        }
        return seen;
    }
    // Escape closes the picker, the escape delay running beside the blink; then the end.
    void closeAndQuit() {
        tmux_->send("\x1b");
        EXPECT_EQ(waitForScreen(grid_), "");
        tmux_->send("\x1b");
        ASSERT_TRUE(waitForMenu());
        quitWithoutSaving();
        expectTerminalRestored();
    }
    Capture grid_, picker_;
};

struct BlinkCase {
    const char* name;
    const char* term;
    const char* env;
    bool soft;       // the program blinks the cells
    bool attribute;  // the terminal is sent its blink attribute
};

void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.term << " " << c.env; }

class PickersSecondRow : public Blink, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(PickersSecondRow, BlinksByTheProgramOnlyWhereTheTerminalDrawsNone) {
    const BlinkCase& bc = GetParam();
    if (!startProgram(bc.term, bc.env)) return;
    ASSERT_TRUE(openPicker()) << tmux_->capture().raw;
    if (bc.soft) {
        const std::string phases = phasesOver(3000ms, "101", bc.attribute);
        EXPECT_NE(phases.find("101"), std::string::npos) << "on, off, on again was not seen: " << phases;
    } else {
        EXPECT_EQ(phasesOver(1000ms, "", bc.attribute), "1") << "the row does not stand still";
    }
    closeAndQuit();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PickersSecondRow,
    ::testing::Values(BlinkCase{"kitty", "xterm-kitty", "", true, false},
                      BlinkCase{"alacritty", "alacritty", "", true, false},
                      BlinkCase{"rxvt_unicode", "rxvt-unicode", "", true, false},
                      BlinkCase{"rxvt_unicode_256color", "rxvt-unicode-256color", "", true, false},
                      BlinkCase{"xterm", "xterm-256color", "", false, true},
                      BlinkCase{"xterm_soft", "xterm-256color", "DODUV_BLINK=soft", true, false},
                      BlinkCase{"xterm_off", "xterm-256color", "DODUV_BLINK=off", false, false},
                      BlinkCase{"xterm_terminal", "xterm-256color", "DODUV_BLINK=terminal", false, true},
                      BlinkCase{"kitty_terminal", "xterm-kitty", "DODUV_BLINK=terminal", false, false},
                      BlinkCase{"kitty_off", "xterm-kitty", "DODUV_BLINK=OFF", false, false},
                      BlinkCase{"alacritty_terminal", "alacritty", "DODUV_BLINK=terminal", false, true}),
    [](const auto& suite) { return std::string(suite.param.name); });

// A grid entry in a blinking colour blinks there too: entry 2, "EXE" in colour 20 (red, blinking).
TEST_F(Blink, AGridEntryInABlinkingColourBlinks) {
    const std::string config = defaultConfigWith({{29, "EXE  "}, {30, "20"}});
    TempDir::write(file("VX.CFG"), config);
    if (!startProgram("xterm-kitty")) return;
    ASSERT_TRUE(waitForMenu());
    tmux_->send("\x1b[B\x1b[B\r");
    waitForText(30, 7, "Extensions And Colors");
    std::string seen;
    waitUntil(
        [&] {
            const std::string text = tmux_->capture().text(24, 8, 3);
            const char phase = text == "EXE" ? '1' : text == "   " ? '0' : '?';
            if (seen.empty() || seen.back() != phase) seen += phase;
            return seen.find("101") != std::string::npos;
        },
        3000ms);
    EXPECT_NE(seen.find("101"), std::string::npos) << seen;
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
}

// The whole lines of an strace trace after its first `from` bytes: one a system call that
// returned (a line still being written is left out).
std::vector<std::string> callsAfter(const std::string& trace, size_t from) {
    return linesOf(trace.substr(from, trace.rfind('\n') + 1 - from));
}

size_t countWith(const std::vector<std::string>& calls, const std::string& part) {
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.find(part) != std::string::npos; }));
}

class IdleScreen : public Blink, public ::testing::WithParamInterface<const char*> {
   protected:
    // What the program called in a second of no keys (strace writes a call once it returns,
    // so the wait for a key that goes on shows nothing).
    std::vector<std::string> callsInASecond() {
        tmux_->settledCapture();
        const size_t from = slurp(file("trace.txt")).rfind('\n') + 1;
        std::this_thread::sleep_for(1000ms);
        return callsAfter(slurp(file("trace.txt")), from);
    }
};

TEST_P(IdleScreen, MakesNoSystemCallAndABlinkingOneOnlyItsPhases) {
    const std::string term = GetParam();
    if (!haveTerminfo(term)) DODUV_SKIP("no terminfo entry for " << term);
    if (!straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
    term_ = term;
    // LeakSanitizer cannot run under ptrace.
    tmux_->start(paneScript("export TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0",
                            "2> stderr.txt", "stty -g > stty.after; exec sleep 60", "strace -o trace.txt"));
    ASSERT_TRUE(openPicker()) << tmux_->capture().raw;
    const std::vector<std::string> picker = callsInASecond();
    if (term == "xterm-kitty") {
        // Each phase: the wait ends by its timeout, and one write shows it (the second may
        // cut a pair in two).
        const size_t timeouts = countWith(picker, "(Timeout)"), writes = countWith(picker, "write(");
        EXPECT_GE(timeouts, 3u) << joinRows(picker);
        EXPECT_LE(timeouts, 5u) << joinRows(picker);
        EXPECT_LE(writes, timeouts + 1) << joinRows(picker);
        EXPECT_GE(writes + 1, timeouts) << joinRows(picker);
        EXPECT_EQ(writes + timeouts, picker.size()) << "calls other than the waits and the writes:\n"
                                                    << joinRows(picker);
    } else {
        EXPECT_EQ(picker.size(), 0u) << "the terminal blinks: nothing to do, but\n" << joinRows(picker);
    }
    tmux_->send("\x1b");
    EXPECT_EQ(waitForScreen(grid_), "");
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    const std::vector<std::string> menu = callsInASecond();
    EXPECT_EQ(menu.size(), 0u) << "the menu woke up:\n" << joinRows(menu);
    quitWithoutSaving();
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Terminals, IdleScreen, ::testing::Values("xterm-kitty", "xterm-256color"),
                         [](const auto& suite) {
                             std::string n = suite.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// From an interactive bash: a stop and fg, a resize to a terminal too small and back. The
// message writes nothing while it stands; after each the picker comes back on and blinks.
TEST_F(Blink, GoesOnAfterAStopAndAfterTheTooSmallMessage) {
    if (!haveTerminfo("xterm-kitty")) DODUV_SKIP("no terminfo entry for xterm-kitty");
    if (!startShell("xterm-kitty")) return;
    runFromShell();
    ASSERT_TRUE(openPicker()) << tmux_->capture().raw;
    EXPECT_NE(phasesOver(3000ms, "101").find("101"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(stopFromOutside(SIGTSTP));
    tmux_->send("fg\r");
    ASSERT_TRUE(waitUntil([&] { return firstDifferenceIn(tmux_->capture(), picker_, 80, 25, blinkingCell).empty(); }))
        << tmux_->capture().raw;
    EXPECT_NE(phasesOver(3000ms, "101").find("101"), std::string::npos) << "after fg";

    tmux_->resize(60, 20);
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("doduv needs") != std::string::npos; }))
        << tmux_->capture().raw;
    tmux_->settledCapture();
    const std::string output = file("small.bin");
    tmux_->recordOutput(output);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(hexBytes(slurp(output)), "") << "written while the message stood";
    tmux_->resize(80, 25);
    ASSERT_TRUE(waitUntil([&] { return firstDifferenceIn(tmux_->capture(), picker_, 80, 25, blinkingCell).empty(); }))
        << tmux_->capture().raw;
    EXPECT_NE(phasesOver(3000ms, "101").find("101"), std::string::npos) << "after the message";

    tmux_->send("\x1b");
    EXPECT_EQ(waitForScreen(grid_), "");
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("n");
    ASSERT_TRUE(waitUntil([&] { return processState(pid()) == 0; })) << "still running";
}

}  // namespace
}  // namespace doduv
