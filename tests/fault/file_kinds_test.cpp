// Saves through symbolic links (each stays a link, its target gets the new content, a
// relative one found along PATH read from the link's own directory), of a file with mode
// 0600 (kept), a malformed file with standard error unwritable (the exit code still says
// 106), and the default file made where neither link(2) nor a rename that refuses to
// replace is to be had. No root needed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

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

// VX.CFG found along PATH, a link to ../conf/real.cfg: the file saved is the one beside
// the link's directory, not the one the same words name from the current directory.
TEST_F(FileKinds, RelativeLinkFoundAlongPathFromAnotherDirectory) {
    for (const std::string& piece : {std::string("ABSOLUTE"), std::string("../tools/bin")}) {
        SCOPED_TRACE("PATH=" + piece);
        newCase(false);
        const std::string bin = caseFile("tools/bin"), real = caseFile("tools/conf/real.cfg"),
                          decoy = caseFile("conf/real.cfg");
        for (const std::string& d : {bin, caseFile("tools/conf"), caseFile("conf")})
            std::filesystem::create_directories(d);
        TempDir::write(real, oldConfig());
        TempDir::write(decoy, oldConfig());
        chmod(real.c_str(), 0644);
        ASSERT_EQ(symlink("../conf/real.cfg", (bin + "/VX.CFG").c_str()), 0);
        // The precondition: from the current directory the link's words name the decoy.
        ASSERT_TRUE(std::filesystem::equivalent(runDir() + "/../conf/real.cfg", decoy));
        DoduvPane::Options options;
        options.env = "PATH=" + shellQuoted(piece == "ABSOLUTE" ? bin : piece);
        expectRun(*runSave(runDir(), options), {0, {Content::saved}, real, "644"});
        EXPECT_EQ(contentOf(decoy), Content::old);
        expectLink(bin + "/VX.CFG", "../conf/real.cfg");
        EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{});
    }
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

// A file system with neither hard links nor RENAME_NOREPLACE (made so with strace): the
// default file is put in place by a plain rename once the name is seen free, whole, with
// nothing left beside it.
TEST_F(FileKinds, DefaultFileWithoutLinksOrANoReplaceRename) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    newCase(false);
    const std::string trace = caseFile("trace");
    const auto run = start(runDir(), DoduvPane::underStrace(strace, "-o " + shellQuoted(trace) +
                                                                        " -e trace=link,renameat2,rename,flock "
                                                                        "-e inject=link:error=EPERM "
                                                                        "-e inject=renameat2:error=EINVAL"));
    ASSERT_TRUE(run->waitForNotice()) << run->err();
    run->send("x");
    ASSERT_TRUE(run->quitAnswering('n'));
    ASSERT_TRUE(run->waitForEnd());
    EXPECT_EQ(run->status(), 0) << run->err();
    EXPECT_EQ(contentOf(config()), Content::fresh);
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
    // The precondition: both were refused, and the plain rename, under the directory's lock, made the file.
    const std::string t = slurp(trace);
    const size_t linked = t.find("link("), noReplace = t.find("renameat2("), locked = t.find("flock("),
                 renamed = t.find("rename(\".doduv-");
    ASSERT_NE(renamed, std::string::npos) << t;
    EXPECT_LT(linked, noReplace) << t;
    EXPECT_NE(t.find("(INJECTED)", linked), std::string::npos) << t;
    EXPECT_LT(noReplace, locked) << t;
    EXPECT_LT(locked, renamed) << t;
}

// The same place, with another run starting while the first is held for three seconds at the
// rename that puts its default file in place: the other run, an ordinary one that links or one
// that has neither way either, must find the name taken and read the first one's file once it
// is whole (not the empty stand-in that holds the name), never make a file of its own there for
// the first one's rename to replace.
TEST_F(FileKinds, DefaultFileWithoutLinksOrANoReplaceRenameMeetingASecondRun) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    const std::string neither = "-e inject=link:error=EPERM -e inject=renameat2:error=EINVAL ";
    for (const bool secondHasNeither : {false, true}) {
        SCOPED_TRACE(secondHasNeither ? "the second run has neither either" : "the second run links");
        newCase(false);
        const std::string trace = caseFile("trace");
        const auto first =
            start(runDir(), DoduvPane::underStrace(strace, "-o " + shellQuoted(trace) +
                                                               " -e trace=link,renameat2,rename,flock,"
                                                               "openat,newfstatat " +
                                                               neither + "-e inject=rename:delay_enter=3000000"));
        // Held at the rename: the directory locked, and the name looked at or taken after that.
        const auto heldAtTheRename = [&] {
            const std::string t = slurp(trace);
            const size_t locked = t.find("flock(");
            return locked != std::string::npos && t.find("\"VX.CFG\"", locked) != std::string::npos;
        };
        ASSERT_TRUE(waitUntil(heldAtTheRename)) << slurp(trace);
        const auto second =
            start(runDir(),
                  secondHasNeither ? DoduvPane::underStrace(strace, "-o /dev/null " + neither) : DoduvPane::Options(),
                  caseFile("second"));
        ASSERT_TRUE(first->waitForNotice()) << first->err();
        EXPECT_TRUE(second->waitForMenu()) << "the second run made a file too, or stopped: " << second->err() << "\n"
                                           << second->screen().raw;
        first->send("x");
        EXPECT_TRUE(first->quitAnswering('n'));
        EXPECT_TRUE(first->waitForEnd());
        EXPECT_EQ(first->status(), 0) << first->err();
        EXPECT_EQ(contentOf(config()), Content::fresh);
        // The second run read the whole file: its save finds the file it read and writes the
        // same values back, entry 1 as "<DIR>".
        EXPECT_TRUE(second->quitAnswering('y'));
        EXPECT_TRUE(second->waitForEnd());
        EXPECT_EQ(second->status(), 0) << second->err();
        EXPECT_EQ(slurp(config()), defaultConfigWith({{27, "<DIR>"}}));
        EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
    }
}

}  // namespace
}  // namespace doduv::test
