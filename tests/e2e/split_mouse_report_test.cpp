// A mouse report whose last bytes come late, through the real binary in tmux: split by a
// pause far longer than the escape delay, or by a stop and continue, it is read whole and
// means what the click means, never the keys its bytes would be. An X10 press at (57,22) is
// ESC [ M, a blank, 'Y' and '6', and one at (46,22) has 'N' for 'Y': typed, the Escape would
// open "Save Changes?" and the letter answer it. Escape alone still acts after the delay.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

const std::string down = "\x1b[B", up = "\x1b[A";
// Far longer than the escape delay (25 ms).
constexpr auto pause = 200ms;

// Each click off the main menu's box and its shadow, where it means nothing.
const struct {
    const char* what;
    int x, y;
} offTheMenu[] = {{"column 57, whose byte is Y", 57, 22}, {"column 46, whose byte is N", 46, 22}};

// How doduv is started: in the pane alone, so too under strace (its reads then show the
// split), or from an interactive shell, which a stop hands the terminal to until fg.
enum class Start { alone, traced, fromShell };

class SplitReport : public TerminalRun {
   protected:
    // doduv in an 80x25 pane with one setting changed in VX Defaults and left unsaved, back
    // at the main menu; then started() says whether the test goes on.
    void startWithAChange(Start how, const std::string& term = "xterm-256color") {
        traced_ = how == Start::traced;
        if (!haveTerminfo(term)) DODUV_SKIP("no terminfo entry for " << term);
        if (traced_ && !straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
        term_ = term;
        const std::string env = "TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8";
        if (how == Start::fromShell) {
            if (!startShell(term, "LANG=C.UTF-8")) return;
            runFromShell();
        } else {
            tmux_->start(paneScript("export " + env + (traced_ ? " " + noLeakCheck : ""), "2> stderr.txt",
                                    "stty -g > stty.after; exec sleep 60", traced_ ? terminalReadsTraced : ""));
        }
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        ASSERT_EQ(tmux_->display("#{mouse_any_flag}"), "1") << "precondition: the terminal was asked for reports";
        tmux_->send("\r");
        waitForText(31, 6, "VX Default Settings");
        tmux_->send("\x1b[C");  // Direct Screen Writes: YES to NO
        ASSERT_TRUE(waitUntil([&] { return tmux_->capture().shows(47, 9, "NO "); })) << tmux_->capture().raw;
        tmux_->send("\x1b");  // alone: acts once the delay has passed
        expectScreen(menuWithBarOn(10), menuScreen(10), Palette::colors16, screenLegend);
    }

    // The bytes in two writes with a pause between; traced, the program read them apart.
    void sendSplit(const std::string& first, const std::string& rest) {
        tmux_->send(first);
        std::this_thread::sleep_for(pause);
        tmux_->send(rest);
        if (!traced_) return;
        const auto readApart = [&] {
            const std::vector<std::string> reads = terminalReads(slurp(file("trace.txt")));
            const auto at = std::find(reads.begin(), reads.end(), first);
            return at != reads.end() && std::find(at + 1, reads.end(), rest) != reads.end();
        };
        EXPECT_TRUE(waitUntil(readApart))
            << "precondition: " << hexBytes(first) << " and " << hexBytes(rest) << " were read apart";
    }

    // Down moves the bar from row 10: the report before it was taken and did nothing else.
    void expectNothingButDown(const std::string& what) {
        tmux_->send(down);
        waitUntil([&] { return barRow(tmux_->capture()) == 12 || exists("status"); });
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig()) << what << ": the file was written";
        ASSERT_FALSE(exists("status")) << what << ": the program ended, status " << status();
        expectScreen(menuWithBarOn(12), menuScreen(12), Palette::colors16, screenLegend);
        tmux_->send(up);
        menuWithBarOn(10);
    }

    // The change still unsaved at the end: N leaves the file as it was.
    void quitAndExpectNothingSaved() {
        quitWithoutSaving();
        EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
        expectTerminalRestored();
    }

    bool started() const { return !HasFatalFailure() && !IsSkipped(); }

    bool traced_ = false;
};

// In xterm's entry, which asks for reports through XM, and screen's, which only names the
// mouse's key (kmous).
TEST_F(SplitReport, X10ClickOffTheMenuSplitByAPauseDoesNothing) {
    for (const std::string term : {"xterm-256color", "screen-256color"}) {
        SCOPED_TRACE(term);
        for (const char* left : {"status", "stty.before", "stty.after", "trace.txt", "pid"})
            std::filesystem::remove(file(left));
        tmux_ = std::make_unique<Tmux>(dir_.string());
        startWithAChange(Start::traced, term);
        if (!started()) return;
        for (const auto& c : offTheMenu) {
            SCOPED_TRACE(c.what);
            const std::string report = x10(0, c.x, c.y);
            sendSplit(report.substr(0, 3), report.substr(3));
            ASSERT_NO_FATAL_FAILURE(expectNothingButDown(c.what));
        }
        quitAndExpectNothingSaved();
    }
}

// No click answers "Save Changes?", whole or split.
TEST_F(SplitReport, X10ClickSplitByAPauseAnswersNothingAtTheQuitPrompt) {
    startWithAChange(Start::traced);
    if (!started()) return;
    tmux_->send("\x1b");
    const TermScreen prompt = drawn(menuScreen(10), quitWindow);
    expectScreen(waitForText(34, 13, "Save Changes?"), prompt, Palette::colors16, screenLegend);
    for (const auto& c : offTheMenu) {
        SCOPED_TRACE(c.what);
        const std::string report = x10(0, c.x, c.y);
        sendSplit(report.substr(0, 3), report.substr(3));
        std::this_thread::sleep_for(pause);  // what the bytes would do has had time to happen
        expectScreen(tmux_->settledCapture(), prompt, Palette::colors16, screenLegend);
        ASSERT_FALSE(exists("status")) << "the click answered, status " << status();
    }
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    expectTerminalRestored();
}

// SGR split anywhere after ESC [ <: off the menu nothing, and on "VX Colors" it opens it.
TEST_F(SplitReport, SgrClickSplitByAPauseIsOneClick) {
    startWithAChange(Start::traced);
    if (!started()) return;
    sendSplit("\x1b[<", "0;57;22M");
    ASSERT_NO_FATAL_FAILURE(expectNothingButDown("split after ESC [ <"));
    sendSplit("\x1b[<0;4", "6;22M");
    ASSERT_NO_FATAL_FAILURE(expectNothingButDown("split among the numbers"));
    sendSplit("\x1b[<0;40;1", "2M");
    waitForText(34, 4, "Sample Screen");
    sendSplit("\x1b[<0;40;12", "m");  // its release does nothing there
    tmux_->send("\x1b");
    menuWithBarOn(12);
    tmux_->send(up);
    menuWithBarOn(10);
    quitAndExpectNothingSaved();
}

// Stopped inside a report, from outside, and continued: the bytes after the continue
// complete it, whether they came while it was stopped or well after.
TEST_F(SplitReport, SigstopAndContinueInsideAReport) {
    startWithAChange(Start::alone);
    if (!started()) return;
    const std::string y = x10(0, 57, 22), n = x10(0, 46, 22);
    const auto stopAndContinue = [&] {
        ASSERT_EQ(kill(pid(), SIGSTOP), 0);
        ASSERT_TRUE(waitUntil([&] { return processState(pid()) == 'T'; })) << "not stopped";
    };
    const auto continued = [&] {
        ASSERT_EQ(kill(pid(), SIGCONT), 0);
        ASSERT_TRUE(waitUntil([&] { return processState(pid()) != 'T'; })) << "not continued";
    };
    tmux_->send(y.substr(0, 3));
    std::this_thread::sleep_for(pause);
    ASSERT_NO_FATAL_FAILURE(stopAndContinue());
    tmux_->send(y.substr(3));
    std::this_thread::sleep_for(pause);
    ASSERT_NO_FATAL_FAILURE(continued());
    ASSERT_NO_FATAL_FAILURE(expectNothingButDown("the rest sent while stopped"));

    tmux_->send(n.substr(0, 3));
    std::this_thread::sleep_for(pause);
    ASSERT_NO_FATAL_FAILURE(stopAndContinue());
    ASSERT_NO_FATAL_FAILURE(continued());
    std::this_thread::sleep_for(pause);
    tmux_->send(n.substr(3));
    ASSERT_NO_FATAL_FAILURE(expectNothingButDown("the rest sent well after the continue"));
    quitAndExpectNothingSaved();
}

// SIGTSTP hands the terminal to the shell (modes, screen, no mouse) until fg; the rest of
// the report, sent well after fg, completes it.
TEST_F(SplitReport, SigtstpAndFgInsideAReport) {
    startWithAChange(Start::fromShell);
    if (!started()) return;
    const std::string y = x10(0, 57, 22);
    tmux_->send(y.substr(0, 3));
    std::this_thread::sleep_for(pause);
    ASSERT_NO_FATAL_FAILURE(stopFromOutside(SIGTSTP));
    EXPECT_EQ(tmux_->display("#{alternate_on} #{mouse_any_flag}"), "0 0");
    tmux_->send("fg; echo $? > status\r");
    expectScreen(menuWithBarOn(10), menuScreen(10), Palette::colors16, screenLegend);
    EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), "1");
    std::this_thread::sleep_for(pause);
    tmux_->send(y.substr(3));
    ASSERT_NO_FATAL_FAILURE(expectNothingButDown("after fg"));
    quitWithoutSaving();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
}

}  // namespace
}  // namespace doduv
