// The command line meeting the full-screen program in tmux: a value set by --set is
// what the editor then shows, and a FILE named is the one file edited and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/screens.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using CommandLineInTerminal = TerminalRun;

const std::string down = "\x1bOB", right = "\x1bOC";

// The default settings editor with its bar on the row and "Sort Files By" showing the text.
TermScreen defaultsScreen(int barRow, const std::string& sortKeyShown) {
    return drawn(titleScreen, defaultsWindow)
        .with(47, 13, {sortKeyShown + std::string(14 - sortKeyShown.size(), ' ')}, {std::string(14, 'k')})
        .inked(47, barRow, std::string(14, 'B'));
}

TEST_F(CommandLineInTerminal, ValueSetFromTheCommandLineShowsInTheDefaultSettingsEditor) {
    const ProcessResult set =
        runProcess({DODUV_BINARY, "--set", "sortKey=E"}, {.dir = dir_.string(), .env = {}, .noTerminal = true});
    ASSERT_EQ(set.exitCode(), 0) << set.err;
    ASSERT_EQ(slurp(file("VX.CFG")), defaultConfigWith({{10, "E"}, {27, "<DIR>"}}));
    if (!startProgram()) return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\r");
    const Capture c = waitForText(31, 6, "VX Default Settings");
    expectScreen(c, defaultsScreen(9, "File Extension"), Palette::colors16, screenLegend);
    tmux_->send("\x1b");
    quitWithoutSaving();
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
    expectTerminalRestored();
}

// The file named lies in another directory, under another name; the current directory and
// PATH both hold a VX.CFG the search would have found first.
TEST_F(CommandLineInTerminal, FileNamedInAnotherDirectoryIsTheOneEditedAndSaved) {
    std::filesystem::create_directories(dir_ / "elsewhere");
    std::filesystem::create_directories(dir_ / "bin");
    const std::string named = file("elsewhere/mine.cfg");
    TempDir::write(named, defaultConfigWith({{10, "D"}}));
    TempDir::write(file("bin/VX.CFG"), defaultConfig());
    if (!startProgram("xterm-256color", "PATH=" + file("bin") + ":\"$PATH\"", "elsewhere/mine.cfg 2> stderr.txt"))
        return;
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("\r");
    waitForText(47, 13, "File Date");
    for (int i = 0; i < 4; ++i) tmux_->send(down);
    tmux_->send(right);
    const Capture c = waitForText(47, 13, "No Sorting");
    expectScreen(c, defaultsScreen(13, "No Sorting"), Palette::colors16, screenLegend);
    tmux_->send("\x1b");
    tmux_->send("\x1b");
    waitForText(34, 13, "Save Changes?");
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    expectTerminalRestored();
    EXPECT_EQ(slurp(named), defaultConfigWith({{10, "O"}, {27, "<DIR>"}}));
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
    EXPECT_EQ(slurp(file("bin/VX.CFG")), defaultConfig());
    EXPECT_EQ(namesIn(file("elsewhere")), std::vector<std::string>{"mine.cfg"});
    EXPECT_EQ(namesIn(file("bin")), std::vector<std::string>{"VX.CFG"});
    for (const std::string& name : namesIn(dir_.string()))
        EXPECT_TRUE(name.rfind(".doduv-", 0) != 0 && name.rfind("VX.CFG.", 0) != 0) << "left behind: " << name;
}

}  // namespace
}  // namespace doduv
