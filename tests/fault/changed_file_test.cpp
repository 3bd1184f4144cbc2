// Another program's change is never saved over: two runs on one file both answering
// Y, a hand edit while the program is open, a link or a FIFO swapped in for the file.
// The file stays as the other program left it, the user's version goes into a rescue
// copy beside it, and the run ends with 41 and a report naming the copy. No root needed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fault/fault_support.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

constexpr int changedSinceRead = 41;

using ChangedFile = FaultRun;

// Sort Files By from N to E in the default settings editor, then back to the menu.
void changeSortKey(const DoduvPane& run) {
    const auto rowHas = [&](int y, const std::string& text) {
        return waitUntil([&] { return run.screen().row(y).find(text) != std::string::npos; });
    };
    run.send("\r");
    ASSERT_TRUE(rowHas(13, "File Name")) << run.screen().raw;
    for (int i = 0; i < 4; ++i) run.send("\x1bOB");
    run.send("\x1bOC");
    ASSERT_TRUE(rowHas(13, "File Extension")) << run.screen().raw;
    run.send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return run.screen().row(13).find("Sort Files By") == std::string::npos; }));
}

TEST_F(ChangedFile, SecondOfTwoRunsOnOneFileDoesNotUndoTheFirst) {
    newCase();
    const auto first = start(runDir());
    const auto second = start(runDir(), {}, caseFile("second"));
    ASSERT_TRUE(first->waitForMenu());
    ASSERT_TRUE(second->waitForMenu());
    changeSortKey(*first);
    ASSERT_TRUE(first->quitAnswering('y'));
    ASSERT_TRUE(first->waitForEnd());
    EXPECT_EQ(first->status(), 0) << first->err();
    const std::string firstSave = savedWith(10, "E");
    ASSERT_EQ(slurp(config()), firstSave);

    ASSERT_TRUE(second->quitAnswering('y'));
    ASSERT_TRUE(second->waitForEnd());
    Expected want{changedSinceRead, {Content::other}};
    want.rescuedIn(Rescue::beside);
    expectRun(*second, want);
    EXPECT_EQ(slurp(config()), firstSave);
    EXPECT_NE(second->err().find("doduv: VX.CFG: changed since it was read (replaced by another file); it is left "
                                 "as it is; your changes are in VX.CFG.unsaved-"),
              std::string::npos)
        << second->err();
}

TEST_F(ChangedFile, HandEditDuringTheRunIsKept) {
    newCase();
    const ino_t inode = inodeOf(config());
    const auto run = runSave(runDir(), {}, [&] {
        std::fstream f(config(), std::ios::in | std::ios::out | std::ios::binary);
        f << editedConfig();
    });
    expectRun(*run, Expected{changedSinceRead, {Content::edited}}.rescuedIn(Rescue::beside));
    EXPECT_EQ(inodeOf(config()), inode);
    EXPECT_NE(run->err().find("(its content differs); it is left as it is; your changes are in "), std::string::npos)
        << run->err();
}

TEST_F(ChangedFile, LinkSwappedInDuringTheRunLeavesItsTargetAlone) {
    newCase();
    std::filesystem::create_directory(caseFile("elsewhere"));
    const std::string other = caseFile("elsewhere/other.cfg");
    TempDir::write(other, oldConfig());
    const auto run = runSave(runDir(), {}, [&] {
        unlink(config().c_str());
        symlink(other.c_str(), config().c_str());
    });
    // The rescue copy goes beside the file the save was about to replace.
    expectRun(*run, Expected{changedSinceRead, {Content::old}, other}.rescuedIn(Rescue::beside));
    EXPECT_TRUE(std::filesystem::is_symlink(config()));
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

TEST_F(ChangedFile, FifoSwappedInBeforeTheSaveEndsAtOnceWithAReport) {
    newCase();
    const auto run = start(runDir());
    ASSERT_TRUE(run->waitForMenu());
    unlink(config().c_str());
    ASSERT_EQ(mkfifo(config().c_str(), 0644), 0);
    run->send("q");
    ASSERT_TRUE(run->waitForPrompt());
    run->send("y");
    const auto answered = Clock::now();
    ASSERT_TRUE(run->waitForEnd(3000ms)) << "the save blocked on the FIFO";
    EXPECT_LT(Clock::now() - answered, 1000ms);
    std::vector<std::string> names = namesIn(runDir());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_fifo(config()));
    const std::string rescue = unsavedCopiesIn(runDir()).at(0);
    EXPECT_EQ(slurp(runDir() + "/" + rescue), savedConfig());
    EXPECT_EQ(run->status(), changedSinceRead);
    EXPECT_EQ(run->err(),
              "doduv: VX.CFG: changed since it was read (now a FIFO); it is left as it is; your "
              "changes are in " +
                  rescue + " (error 41)\n");
    EXPECT_TRUE(run->terminalRestored());
    EXPECT_TRUE(run->shellScreenBack());
}

}  // namespace
}  // namespace doduv::test
