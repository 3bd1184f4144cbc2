// The main menu through the real binary in tmux, keys sent as the bytes each kind of
// terminal sends: every encoding of the arrows moves the bar and none leaks an Escape,
// the terminfo entry's own key strings are keys, a lone Escape acts at once, or after
// the user's ESCDELAY, and Alt with a letter is the PC's Alt key, never Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/screens.h"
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

// doduv under strace, so a test can see which bytes came in one read (LeakSanitizer cannot
// run under a tracer).
class AltKeys : public TerminalRun {
   protected:
    bool startTraced(const std::string& env = "") {
        if (shell("command -v strace").empty()) {
            [] { DODUV_SKIP("strace is missing"); }();
            return false;
        }
        term_ = "xterm-256color";
        tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env + " " + noLeakCheck,
                                "2> stderr.txt", "stty -g > stty.after; exec sleep 60", terminalReadsTraced));
        return true;
    }
    std::vector<std::string> reads() const { return terminalReads(slurp(file("trace.txt"))); }
    bool readWhole(const std::string& bytes) const {
        const std::vector<std::string> r = reads();
        return std::find(r.begin(), r.end(), bytes) != r.end();
    }
    // tmux sends Alt and a key as Escape and the key in one write.
    void sendAlt(char key) {
        tmux_->cmd(std::string("send-keys M-") + key);
        EXPECT_TRUE(waitUntil([&] { return readWhole(std::string("\x1b") + key); }))
            << "precondition: Escape and " << key << " came in one read";
    }
};

TermScreen defaultsScreen(int barRow) {
    return drawn(titleScreen, defaultsWindow).inked(47, barRow, std::string(14, 'B'));
}

// Alt-Q and Alt-X (0 and scan codes 16 and 45) do nothing on the menu and in an editor, as
// on the PC; Alt-M (scan code 50, the '2' of the keypad's Down) moves the bar, and Alt-D
// (32, a blank) steps a value, as they do there. A lone Escape still leaves the editor.
TEST_F(AltKeys, AltAndALetterIsThePcsAltKeyNeverEscape) {
    if (!startTraced()) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    sendAlt('q');
    sendAlt('x');
    sendAlt('Q');
    tmux_->send("\x1b[B");  // answered after the Alt keys, which came first
    expectScreen(menuWithBarOn(12), menuScreen(12), Palette::colors16, screenLegend);
    sendAlt('m');
    expectScreen(menuWithBarOn(14), menuScreen(14), Palette::colors16, screenLegend);

    tmux_->send("\x1b[A\x1b[A");
    menuWithBarOn(10);
    tmux_->send("\r");
    waitForText(31, 6, "VX Default Settings");
    sendAlt('x');
    sendAlt('q');
    tmux_->send("\x1b[B");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().at(47, 10).bg == 7; })) << tmux_->capture().raw;
    expectScreen(tmux_->settledCapture(), defaultsScreen(10), Palette::colors16, screenLegend);
    sendAlt('d');  // Snow Checking: NO to YES
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().shows(47, 10, "YES"); })) << tmux_->capture().raw;

    tmux_->send("\x1b");
    expectScreen(menuWithBarOn(10), menuScreen(10), Palette::colors16, screenLegend);
    quitWithoutSaving();
    expectTerminalRestored();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
}

// Escape, then Q in a read of its own 100 ms later: Escape opens the quit prompt, which
// ignores the Q; so also when the Q comes while the escape delay still runs.
TEST_F(AltKeys, EscapeThenALetterInAReadOfItsOwnIsEscapeThenTheLetter) {
    for (const char* delay : {"", "ESCDELAY=3000"}) {
        SCOPED_TRACE(*delay != 0 ? delay : "the default delay");
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("trace.txt"));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        if (!startTraced(delay)) return;
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        const auto sent = Clock::now();
        tmux_->send("\x1b");
        std::this_thread::sleep_until(sent + 100ms);
        tmux_->send("Q");
        EXPECT_TRUE(waitUntil([&] { return readWhole("\x1b") && readWhole("Q"); }))
            << "precondition: Escape and Q were read apart";
        ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 2000ms)) << tmux_->capture().raw;
        expectScreen(tmux_->settledCapture(), drawn(menuScreen(10), quitWindow), Palette::colors16, screenLegend);
        tmux_->send("n");
        ASSERT_TRUE(waitForStatus());
        EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
        expectTerminalRestored();
    }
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
