// Keys a terminal turns into signals or flow control when left in its ordinary modes
// (Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S...), typed through tmux: the program neither ends, nor
// stops, nor is suspended; on the menu they do nothing, and in the Edit Extension field
// each arrives as its key byte and is echoed as its glyph, but Ctrl-Z, which the field
// ignores (the settings file's end-of-data mark), does nothing there either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

struct ControlKey {
    const char* name;
    char byte;
    const char* glyph;  // code page 437's glyph for the byte
    bool fieldIgnores = false;
};

// clang-format off
const ControlKey controlKeys[] = {
    {"Ctrl-C (intr)", '\x03', "\u2665"},  {"Ctrl-\\ (quit)", '\x1c', "\u221F"}, {"Ctrl-Z (susp)", '\x1a', "\u2192", true},
    {"Ctrl-S (stop)", '\x13', "\u203C"},  {"Ctrl-Q (start)", '\x11', "\u25C4"}, {"Ctrl-V (lnext)", '\x16', "\u25AC"},
    {"Ctrl-O (discard)", '\x0f', "\u263C"}, {"Ctrl-Y (dsusp)", '\x19', "\u2193"}, {"Ctrl-D (eof)", '\x04', "\u2666"},
    {"Ctrl-U (kill)", '\x15', "\u00A7"},  {"Ctrl-W (werase)", '\x17', "\u21A8"}, {"Ctrl-R (rprnt)", '\x12', "\u2195"},
};
// clang-format on

class ControlKeys : public TerminalRun {
   protected:
    // The pane's terminal as the program finds it: these keys would be signals there.
    bool start() {
        tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8\nstty -a > modes.txt"));
        term_ = "xterm-256color";
        if (!waitForMenu()) return false;
        std::string modes = " " + slurp(file("modes.txt")) + " ";
        std::replace(modes.begin(), modes.end(), '\n', ' ');
        for (const char* mode : {" intr = ^C;", " quit = ^\\;", " susp = ^Z;", " stop = ^S;", " isig ", " ixon "})
            EXPECT_NE(modes.find(mode), std::string::npos) << "precondition: " << mode << " in\n" << modes;
        doduv_ = pid();
        EXPECT_EQ(slurp("/proc/" + std::to_string(doduv_) + "/comm"), "doduv\n") << "precondition: the pid is doduv's";
        return !HasFailure();
    }
    // Running or waiting for a key: not stopped, not ended.
    ::testing::AssertionResult running() const {
        const char state = processState(doduv_);
        if (state == 'S' || state == 'R') return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the state is '" << state << "'";
    }
    pid_t doduv_ = 0;
};

TEST_F(ControlKeys, OnTheMenuTheyDoNothingAndTheNextKeyIsAnswered) {
    ASSERT_TRUE(start()) << tmux_->capture().raw;
    const Capture menu = tmux_->settledCapture();
    int row = 10;
    for (const ControlKey& k : controlKeys) {
        tmux_->send(std::string(1, k.byte));
        EXPECT_EQ(waitForScreen(menu), "") << k.name << " changed the menu";
        ASSERT_TRUE(running()) << "after " << k.name;
        // Down then Up: answered only by a program that still runs and reads its keys.
        tmux_->send("\x1b[B");
        ASSERT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == row + 2; })) << "after " << k.name;
        tmux_->send("\x1b[A");
        ASSERT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == row; })) << "after " << k.name;
    }
    quitWithoutSaving();
    expectTerminalRestored();
}

TEST_F(ControlKeys, InTheEditExtensionFieldEachArrivesAsItsByte) {
    ASSERT_TRUE(start()) << tmux_->capture().raw;
    tmux_->send("\x1b[B\x1b[B\r");
    waitForText(30, 7, "Extensions And Colors");
    tmux_->send("\x1b[C");  // entry 2
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().at(22, 8).glyph == "\u25C4"; })) << tmux_->capture().raw;
    const Capture grid = tmux_->settledCapture();
    for (const ControlKey& k : controlKeys) {
        tmux_->send("\r");
        waitForText(28, 14, "Enter New Extension: ");
        tmux_->send(std::string(1, k.byte));
        if (k.fieldIgnores) {
            // Then a letter, echoed at the first cell: the ignored key was read and left nothing.
            tmux_->send("a");
            ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(49, 14, 2) == "A "; }))
                << k.name << ": \"" << tmux_->capture().text(49, 14, 3) << "\", " << running().message();
        } else {
            // Echoed at the field's first cell, and the field moved on to the next one.
            ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(49, 14, 1) == k.glyph; }))
                << k.name << ": \"" << tmux_->capture().text(49, 14, 3) << "\", " << running().message();
        }
        EXPECT_TRUE(waitUntil([&] { return tmux_->display("#{cursor_x},#{cursor_y}") == "49,13"; }))
            << k.name << ": cursor at " << tmux_->display("#{cursor_x},#{cursor_y}");
        ASSERT_TRUE(running()) << "after " << k.name;
        tmux_->send("\x1b");  // cancels: no picker, the entry stays as it was
        ASSERT_EQ(waitForScreen(grid), "") << "after " << k.name;
    }
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
    expectTerminalRestored();
}

}  // namespace
}  // namespace doduv
