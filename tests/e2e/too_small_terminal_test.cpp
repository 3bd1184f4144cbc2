// A terminal smaller than 80x24 shows one message instead of the screen, the same words at
// every size wrapped to the width, the rest of the terminal cleared, and Q leaves (exit 1,
// the file untouched, the terminal restored); with unsaved changes Q must be pressed twice,
// any other key takes the question back, and the changes are left in a rescue copy that
// the report names. Every other key is held back, and enlarging brings the screen back exactly.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/unsaved_copy.h"
#include "support/harness.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using Lines = std::vector<std::string>;

struct SmallCase {
    int cols, rows;
    Lines plain;       // the message while nothing would be lost
    Lines confirming;  // after Q, with changes unsaved
};

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.cols << "x" << c.rows; }

class TooSmallTerminal : public TerminalRun, public ::testing::WithParamInterface<SmallCase> {
   protected:
    // The message's lines alone from the top row, every other cell blank in the default colours.
    bool showsOnly(const Lines& message, int cols, int rows) const {
        const Capture c = tmux_->capture();
        for (int y = 1; y <= rows; ++y) {
            const std::string line = size_t(y) <= message.size() ? message[size_t(y - 1)] : "";
            if (c.text(1, y, int(line.size())) != line) return false;
            for (int x = int(line.size()) + 1; x <= cols; ++x)
                if (c.at(x, y).glyph != " " || c.at(x, y).bg != -1) return false;
        }
        return true;
    }
    void expectShowsOnly(const Lines& message, int cols, int rows) {
        EXPECT_TRUE(waitUntil([&] { return showsOnly(message, cols, rows); }))
            << "wanted \"" << joinRows(message) << "\" alone:\n"
            << tmux_->capture().raw;
    }
    void expectShowsOnly(const Lines& message) { expectShowsOnly(message, GetParam().cols, GetParam().rows); }
    void startAndShrink() {
        tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    }
    // With changes made, they are in the one rescue copy the report names.
    void expectLeftWithoutSaving(int cols, int rows, bool changed) {
        ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
        EXPECT_EQ(status(), "1\n");
        const std::string report = "doduv: left a " + std::to_string(cols) + "x" + std::to_string(rows) +
                                   " terminal, too small for the screen; nothing was saved";
        if (changed) {
            expectOneUnsavedCopy(dir_.string(), firstSettingStepped(), slurp(file("stderr.txt")), report);
        } else {
            EXPECT_EQ(slurp(file("stderr.txt")), report + "\n");
            EXPECT_EQ(unsavedCopiesIn(dir_.string()), std::vector<std::string>{});
        }
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
        expectTerminalRestored();
    }
    void expectLeftWithoutSaving(bool changed) { expectLeftWithoutSaving(GetParam().cols, GetParam().rows, changed); }
    // VX Defaults: the first setting stepped, back to the menu.
    void makeAChange() {
        tmux_->send("\r\x1b[C\x1b");
        ASSERT_TRUE(waitUntil([&] { return menuShown(tmux_->capture()) && tmux_->capture().at(30, 10).bg == 7; }));
    }
};

TEST_P(TooSmallTerminal, QLeavesAtOnceWhenNothingIsLost) {
    startAndShrink();
    tmux_->resize(GetParam().cols, GetParam().rows);
    expectShowsOnly(GetParam().plain);
    tmux_->send("\x1b");
    tmux_->send("\x1b[B\r\x03 n");  // held back, Ctrl-C included
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(exists("status"));
    expectShowsOnly(GetParam().plain);
    tmux_->send("q");
    expectLeftWithoutSaving(false);
}

TEST_P(TooSmallTerminal, UnsavedChangesAskForQAgainAndGoToARescueCopy) {
    startAndShrink();
    makeAChange();
    tmux_->resize(GetParam().cols, GetParam().rows);
    expectShowsOnly(GetParam().plain);
    tmux_->send("q");
    expectShowsOnly(GetParam().confirming);
    tmux_->send("\x1b[B");  // any other key takes the question back
    expectShowsOnly(GetParam().plain);
    tmux_->send("Q");
    expectShowsOnly(GetParam().confirming);
    EXPECT_FALSE(exists("status"));
    tmux_->send("Q");
    expectLeftWithoutSaving(true);
}

TEST_P(TooSmallTerminal, EnlargingBringsTheScreenBackExactly) {
    startAndShrink();
    tmux_->send("\r\x1b[B\x1b[B");  // VX Defaults, the bar on the third setting
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().at(50, 11).bg == 7; })) << tmux_->capture().raw;
    const Capture before = tmux_->settledCapture();
    tmux_->resize(GetParam().cols, GetParam().rows);
    expectShowsOnly(GetParam().plain);
    tmux_->send("\x1b[B\x1b");
    std::this_thread::sleep_for(200ms);
    tmux_->resize(80, 25);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == before.raw; }))
        << "first difference at " << firstDifference(tmux_->capture(), before);
    tmux_->send("\x1b[B");  // keys act again, and none was taken while small
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(50, 12).bg == 7; })) << tmux_->capture().raw;
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
}

// The question is the size's: a resize while it is asked takes it back, whether the terminal
// stays too small or comes back whole, and the next Q asks again rather than leaving.
using ResizeWhileAsking = TooSmallTerminal;

TEST_F(ResizeWhileAsking, TakesTheQuestionBack) {
    const Lines plain60 = {"doduv needs 80x24; this terminal is 60x20. Enlarge it, or", "press Q to quit."},
                asking60 = {"Changes are not saved. Press Q again to quit without saving", "them, or enlarge."};
    startAndShrink();
    makeAChange();
    tmux_->resize(60, 20);
    expectShowsOnly(plain60, 60, 20);
    tmux_->send("q");
    expectShowsOnly(asking60, 60, 20);
    tmux_->resize(70, 15);
    expectShowsOnly({"doduv needs 80x24; this terminal is 70x15. Enlarge it, or press Q to", "quit."}, 70, 15);
    tmux_->send("q");
    expectShowsOnly({"Changes are not saved. Press Q again to quit without saving them, or", "enlarge."}, 70, 15);
    tmux_->resize(80, 25);
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->resize(60, 20);
    expectShowsOnly(plain60, 60, 20);
    EXPECT_FALSE(exists("status"));
    tmux_->send("q");
    expectShowsOnly(asking60, 60, 20);
    tmux_->send("q");
    expectLeftWithoutSaving(60, 20, true);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TooSmallTerminal,
    ::testing::Values(SmallCase{60,
                                20,
                                {"doduv needs 80x24; this terminal is 60x20. Enlarge it, or", "press Q to quit."},
                                {"Changes are not saved. Press Q again to quit without saving", "them, or enlarge."}},
                      SmallCase{40,
                                10,
                                {"doduv needs 80x24; this terminal is", "40x10. Enlarge it, or press Q to quit."},
                                {"Changes are not saved. Press Q again to", "quit without saving them, or enlarge."}},
                      SmallCase{80,
                                23,
                                {"doduv needs 80x24; this terminal is 80x23. Enlarge it, or press Q to quit."},
                                {"Changes are not saved. Press Q again to quit without saving them, or enlarge."}}),
    [](const auto& suite) { return std::to_string(suite.param.cols) + "x" + std::to_string(suite.param.rows); });

}  // namespace
}  // namespace doduv
