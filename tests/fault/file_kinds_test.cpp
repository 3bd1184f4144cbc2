// Saves through symbolic links (each stays a link, its target gets the new content),
// of a file with mode 0600 (kept), and a malformed file with standard error
// unwritable (the exit code still says 106). No root needed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fault/fault_support.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

using FileKinds = FaultRun;

// LINK is still a symbolic link with the same target text.
void expectLink(const std::string& link, const std::string& target) {
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << link << " is no longer a symbolic link";
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), target);
}

TEST_F(FileKinds, LinkToAFileInAnotherDirectory) {
    newCase();
    const std::string real = caseFile("real/settings.cfg");
    std::filesystem::create_directory(caseFile("real"));
    std::filesystem::rename(config(), real);
    ASSERT_EQ(symlink("../real/settings.cfg", config().c_str()), 0);
    expectRun(*runSave(runDir()), {0, {Content::saved}, real, "644"});
    expectLink(config(), "../real/settings.cfg");
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

TEST_F(FileKinds, ChainOfTwoLinksTheLastOneAbsolute) {
    newCase();
    const std::string target = runDir() + "/target.cfg", middle = runDir() + "/middle";
    std::filesystem::rename(config(), target);
    ASSERT_EQ(symlink(target.c_str(), middle.c_str()), 0);
    ASSERT_EQ(symlink("middle", config().c_str()), 0);
    expectRun(*runSave(runDir()), {0, {Content::saved}, target, "644", {"middle"}});
    expectLink(config(), "middle");
    expectLink(middle, target);
}

TEST_F(FileKinds, ModeIsKept) {
    newCase();
    chmod(config().c_str(), 0600);
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "600"});
}

TEST_F(FileKinds, ModeIsKeptThroughALink) {
    newCase();
    const std::string target = runDir() + "/private.cfg";
    std::filesystem::rename(config(), target);
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink("private.cfg", config().c_str()), 0);
    expectRun(*runSave(runDir()), {0, {Content::saved}, target, "600"});
    expectLink(config(), "private.cfg");
}

// The copy beside the target has a short name of its own, so a name near the limit still saves.
TEST_F(FileKinds, LinkToATargetWithA250ByteName) {
    newCase();
    const std::string name(250, 'n'), target = runDir() + "/" + name;
    std::filesystem::rename(config(), target);
    ASSERT_EQ(symlink(name.c_str(), config().c_str()), 0);
    expectRun(*runSave(runDir()), {0, {Content::saved}, target, "644"});
    expectLink(config(), name);
}

// A second name for the file sees the save too: the file is rewritten in place.
TEST_F(FileKinds, HardLinkedFileKeepsItsInodeAndEveryName) {
    newCase();
    const std::string other = runDir() + "/other-name";
    ASSERT_EQ(link(config().c_str(), other.c_str()), 0);
    const ino_t inode = inodeOf(config());
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "644", {"other-name"}});
    EXPECT_EQ(inodeOf(config()), inode);
    EXPECT_EQ(slurp(other), savedConfig());
}

// No key is read: the malformed number stops the program before the first screen.
TEST_F(FileKinds, MalformedNumberWithStandardErrorFull) {
    newCase();
    std::string bad = oldConfig();
    const size_t line4 = bad.find(" 9\r\n");
    bad.replace(line4, 2, "12x");
    TempDir::write(config(), bad);
    const auto run = start(runDir(), DoduvPane::Options().withStderr("/dev/full"));
    ASSERT_TRUE(run->waitForEnd());
    EXPECT_EQ(run->status(), 106);
    EXPECT_EQ(slurp(config()), bad);
    EXPECT_TRUE(run->terminalRestored());
}

}  // namespace
}  // namespace doduv::test
