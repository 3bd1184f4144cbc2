// The real binary in a real GNU screen, itself in a tmux pane of the test's own (started
// without TMUX, as in a plain terminal): by default the mouse stays off there, so Escape
// acts at once at the main menu and in an editor; DODUV_MOUSE=1 turns it on, which screen
// passes on to the pane (tmux reports the mode), and screen then holds Escape back until the
// next key, which is why the default is off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

class GnuScreen : public TerminalRun {
   protected:
    // doduv alone in a screen session, after the VAR=value words of env; the session ends
    // with it, and the pane stays to be read.
    bool startInScreen(const std::string& env) {
        if (shell("command -v screen").empty()) {
            [] { DODUV_SKIP("GNU screen is not installed"); }();
            return false;
        }
        // screen keeps its sockets in a folder only its user may enter.
        const std::string sockets = file("screens");
        std::filesystem::create_directory(sockets);
        chmod(sockets.c_str(), 0700);
        std::ofstream(file("screenrc")) << "startup_message off\n";
        std::ofstream(file("window.sh")) << "env > env.txt\n"
                                         << env << " '" << DODUV_BINARY << "' 2> stderr.txt\necho $? > status\n";
        tmux_->start(
            "export TERM=xterm-256color LC_ALL=C.UTF-8 SCREENDIR=" + sockets +
            " SYSSCREENRC=/dev/null\nunset TMUX TMUX_PANE STY\nscreen -c screenrc sh window.sh\nexec sleep 60\n");
        return true;
    }
    bool escapeOpensTheQuitPrompt() {
        tmux_->send("\x1b");
        return waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 3000ms);
    }
    void answerNo() {
        tmux_->send("n");
        ASSERT_TRUE(waitForStatus()) << tmux_->capture().raw;
        EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
        // screen ends with its one window.
        EXPECT_TRUE(waitUntil([&] {
            return tmux_->capture().raw.find("[screen is terminating]") != std::string::npos;
        })) << tmux_->capture().raw;
    }
};

TEST_F(GnuScreen, EscapeActsByDefaultAndTheMouseIsOffThere) {
    if (!startInScreen("")) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw << slurp(file("stderr.txt"));
    const std::string env = slurp(file("env.txt"));
    ASSERT_NE(env.find("\nSTY="), std::string::npos) << "precondition: screen sets STY";
    ASSERT_EQ(env.find("\nTMUX="), std::string::npos) << "precondition: TMUX is not set";
    EXPECT_EQ(tmux_->display("#{mouse_any_flag}"), "0") << "screen passed a mouse mode on to the pane";
    tmux_->send("\r");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().shows(31, 6, "VX Default Settings"); }));
    tmux_->send("\x1b");
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 10; }, 3000ms))
        << "Escape did not leave the editor:\n"
        << tmux_->capture().block(1, 1, 80, 25);
    ASSERT_TRUE(escapeOpensTheQuitPrompt()) << tmux_->capture().block(1, 1, 80, 25);
    answerNo();
}

TEST_F(GnuScreen, DoduvMouseOneTurnsItOnAndScreenThenHoldsEscape) {
    if (!startInScreen("DODUV_MOUSE=1")) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw << slurp(file("stderr.txt"));
    EXPECT_TRUE(waitUntil([&] { return tmux_->display("#{mouse_standard_flag}") == "1"; }))
        << "screen passed no button reports on to the pane";
    // Held: with the mouse on, screen waits for what follows the Escape, however long.
    tmux_->send("\x1b");
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture())) << "screen passed the Escape on alone";
    tmux_->send("\x1b[B");  // the next key lets it go; the prompt then ignores Down
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    answerNo();
}

}  // namespace
}  // namespace doduv
