// What the README and the man page promise of the keyboard, in a real terminal: the
// terminal's control keys (interrupt, suspend, quit, stop output) are ordinary keys,
// and from the keyboard only the quit prompt ends the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;
using ControlKeys = TerminalRun;

TEST_F(ControlKeys, NeverStopSuspendOrFreezeTheProgram) {
    if (!haveTerminfo("xterm-256color")) DODUV_SKIP("no terminfo entry for xterm-256color");
    // The pane's own modes would turn these keys into signals and flow control.
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8\nstty isig ixon"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    const struct {
        const char* name;
        char byte;
    } keys[] = {{"Ctrl-C", '\x03'}, {"Ctrl-Z", '\x1a'}, {"Ctrl-\\", '\x1c'}, {"Ctrl-S", '\x13'}};
    int row = 10;
    for (const auto& k : keys) {
        tmux_->send(std::string(1, k.byte));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(kill(pid(), 0), 0) << k.name << " ended the program: " << status();
        EXPECT_FALSE(exists("status")) << k.name << " ended the program: " << status();
        // Down still moves the bar: the program reads keys and its output still flows.
        tmux_->send("\x1b[B");
        row = row == 16 ? 10 : row + 2;
        EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(30, row).bg == ansiOf(lightGrey); }, 2000ms))
            << "after " << k.name << " the bar is not on row " << row << ":\n"
            << tmux_->capture().raw;
    }
    EXPECT_FALSE(quitPromptShown(tmux_->capture()));
    quitWithoutSaving();
    expectTerminalRestored();
}

}  // namespace
}  // namespace doduv
