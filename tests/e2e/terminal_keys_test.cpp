// The main menu through the real binary in tmux, keys sent as the bytes each kind of
// terminal sends: every encoding of the arrows moves the bar and none leaks an Escape,
// the terminfo entry's own key strings are keys, and a lone Escape acts at once, or after
// the user's ESCDELAY.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using TerminalKeys = TerminalRun;

TEST_F(TerminalKeys, EveryEncodingMovesTheBarAndNothingElseLeaksThrough) {
    if (!startProgram("xterm")) return;
    ASSERT_TRUE(waitForMenu());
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
        // Answered only if nothing before it was taken for Escape, which opens the quit prompt.
        {"CSI up once more", "\x1b[A", 12},
    };
    for (const auto& s : steps) {
        tmux_->send(s.bytes);
        EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == s.row; }, 3000ms))
            << s.what << ": bar on row " << barRow(tmux_->capture());
    }
    EXPECT_FALSE(quitPromptShown(tmux_->capture())) << "a sequence was taken for Escape";
    tmux_->send("\x1b[6~");  // PgDn opens the quit prompt
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

// Keys known only from the entry in use: rxvt's Ctrl-arrows are SS3 with a lower-case
// letter and its Ctrl-PgDn ends in '^', forms of no other terminal; its Shift-Delete ends
// in '$', which is no final byte of any, and must not swallow the key after it.
TEST_F(TerminalKeys, TheEntrysOwnKeyStringsAreKeys) {
    if (!startProgram("rxvt-unicode")) return;
    ASSERT_TRUE(waitForMenu());
    const std::string entry = shell("infocmp -1 -x rxvt-unicode");
    for (const char* cap : {"\tkDN5=\\EOb,", "\tkUP5=\\EOa,", "\tkNXT5=\\E[6\\^,", "\tkDC=\\E[3$,"})
        ASSERT_NE(entry.find(cap), std::string::npos) << "precondition: rxvt-unicode has " << cap;
    tmux_->send("\x1bOb");  // Ctrl-Down
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; })) << "bar on row " << barRow(tmux_->capture());
    tmux_->send("\x1b[3$\x1bOa");  // Shift-Delete, then Ctrl-Up
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 10; })) << "bar on row " << barRow(tmux_->capture());
    tmux_->send("\x1b[6^");  // Ctrl-PgDn: as PgDn, the quit prompt
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

TEST_F(TerminalKeys, EscapeActsAtOnce) {
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 3000ms));
    EXPECT_LT(Clock::now() - sent, 700ms) << "ncurses' own delay of a second is far too slow";
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

TEST_F(TerminalKeys, UsersEscapeDelayIsHonoured) {
    if (!startProgram("xterm-256color", "ESCDELAY=1500")) return;
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    std::this_thread::sleep_until(sent + 1000ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture()));
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 4000ms));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

}  // namespace
}  // namespace doduv
