// The real binary in tmux when the terminal is smaller than 80x25: it says so and waits,
// ignoring keys, and comes back exactly as it was, centred in a larger terminal.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "e2e/screens.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using TerminalSize = TerminalRun;

TEST_F(TerminalSize, TooSmallWaitsThenComesBackExactly) {
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu());
    const std::string before = tmux_->settledCapture().raw;

    tmux_->resize(60, 20);
    ASSERT_TRUE(waitUntil([&] {
        const Capture c = tmux_->capture();
        return c.row(1).find("80x24") != std::string::npos && c.row(1).find("60x20") != std::string::npos;
    })) << tmux_->capture().raw;
    const Capture small = tmux_->settledCapture();
    EXPECT_EQ(small.text(1, 2, 60), "press Q to quit." + std::string(44, ' '));  // the message's second line
    EXPECT_EQ(small.block(1, 3, 60, 18), joinRows(std::vector<std::string>(18, std::string(60, ' '))));
    // Keys that would open the quit prompt, or move the bar, must do nothing now; they
    // are read before the terminal grows again.
    const long long readsBefore = processIo(pid()).readCalls;
    tmux_->send("\x1b");
    tmux_->send("\x1b[B");
    EXPECT_TRUE(waitUntil([&] { return processIo(pid()).readCalls > readsBefore; }));
    for (long long reads = -1; reads != processIo(pid()).readCalls;) {  // until it reads no more
        reads = processIo(pid()).readCalls;
        std::this_thread::sleep_for(200ms);
    }

    tmux_->resize(100, 30);  // centred in a larger terminal
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(35, 3, 30) == "VX Configuration Program v1.05"; }))
        << tmux_->capture().raw;
    const Capture large = tmux_->settledCapture();
    expectFrame(large, 11, 3, menuScreen().glyphs, menuScreen().inks, Palette::colors16, screenLegend);
    // Nothing around it.
    for (int y : {1, 2, 28, 29, 30}) EXPECT_EQ(large.text(1, y, 100), std::string(100, ' ')) << "row " << y;
    for (int y = 3; y <= 27; ++y) EXPECT_EQ(large.text(1, y, 10) + large.text(91, y, 10), std::string(20, ' '));

    tmux_->resize(80, 25);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == before; })) << tmux_->capture().raw;
    tmux_->send("\x1b[B");  // keys act again
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; }));
    quitWithoutSaving();
    expectTerminalRestored();
}

}  // namespace
}  // namespace doduv
