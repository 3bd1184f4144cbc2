// VX.CFG through the real binary in tmux, with nothing on PATH: the first start makes
// the default file (86 lines, 271 bytes) and shows its notice until a key; Y rewrites it
// with <DIR> on line 27 and leaves nothing beside it; a malformed number stops the start
// with its one-line report, exit code 106, the file and the terminal untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/screens.h"
#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

class SettingsFile : public TerminalRun {
   protected:
    // doduv alone sees the empty PATH, so no VX.CFG along it can be found.
    void start(const std::string& setup = "") {
        term_ = "xterm-256color";
        tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8\n" + setup, "2> stderr.txt",
                                "stty -g > stty.after; exec sleep 60", "env PATH="));
    }
    std::set<std::string> filesHere() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(SettingsFile, FirstStartMakesTheDefaultFileShowsTheNoticeAndYSavesItWithDir) {
    std::filesystem::remove(file("VX.CFG"));
    start();
    const std::string notice1 = "A Default Configuration File (VX.CFG) Has Been Created In The Current",
                      notice2 = " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory ",
                      notice3 = "That Is Located In Your PATH Statement.";
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(21, 5, int(notice3.size())) == notice3; }))
        << tmux_->capture().block(1, 1, 80, 25);
    std::vector<std::string> want(25, std::string(80, ' '));
    want[2] = std::string(5, ' ') + notice1 + std::string(6, ' ');
    want[3] = std::string(5, ' ') + notice2 + std::string(6, ' ');
    want[4] = std::string(20, ' ') + notice3 + std::string(21, ' ');
    const Capture notice = tmux_->settledCapture();
    expectFrame(notice, 1, 1, want);

    // The file is made before the notice waits for its key.
    const std::string made = slurp(file("VX.CFG"));
    EXPECT_EQ(made.size(), 271u);
    EXPECT_EQ(std::count(made.begin(), made.end(), '\n'), 86);
    EXPECT_EQ(made, defaultConfig());

    tmux_->send("x");
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    expectScreen(tmux_->settledCapture(), menuScreen(10), Palette::colors16, screenLegend);
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(slurp(file("stderr.txt")), "");
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfigWith({{27, "<DIR>"}}));
    expectTerminalRestored();
    const std::set<std::string> wantFiles = {"VX.CFG",      "run.sh", "pid",       "stderr.txt",
                                             "stty.before", "status", "stty.after"};
    EXPECT_EQ(filesHere(), wantFiles) << "a temporary file was left beside VX.CFG";
}

TEST_F(SettingsFile, MalformedNumberStopsWithItsLineAndCode106) {
    const std::string bad = defaultConfigWith({{4, "12x"}});
    TempDir::write(file("VX.CFG"), bad);
    start("echo shell-before");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "106\n");
    EXPECT_EQ(slurp(file("stderr.txt")), "doduv: VX.CFG: line 4: invalid number \"12x\" (error 106)\n");
    EXPECT_EQ(slurp(file("VX.CFG")), bad);
    expectTerminalRestored();
    // Nothing was drawn: the shell's screen is as it left it.
    std::vector<std::string> want(25, std::string(80, ' '));
    want[0] = "shell-before" + std::string(68, ' ');
    expectFrame(tmux_->settledCapture(), 1, 1, want);
}

}  // namespace
}  // namespace doduv
