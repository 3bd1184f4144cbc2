// Saves that the system refuses, each ending with its error code and the old file
// intact: a read-only mount (30), an immutable file (1), a directory nobody may write in
// (13), and all that with standard error unwritable; and the places where a copy cannot
// take the file's place, where the file is rewritten in place instead: a full tmpfs, an
// append-only or immutable directory, a file bind-mounted on its own.
// Mounts, chattr and setpriv need root; without it each case skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

class EnvironmentFaultAsRoot : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("mounts, chattr and setpriv need root");
    }

    bool immutable(const std::string& paths) {
        chattrUsed();
        return succeeds("chattr +i " + paths + " 2>/dev/null");
    }
};

TEST_F(EnvironmentFaultAsRoot, ReadOnlyMount) {
    if (!tmpfsCase("1m") || !succeeds("mount -o remount,ro " + shellQuoted(runDir())))
        DODUV_SKIP("cannot mount a tmpfs here");
    expectRun(*runSave(runDir()), Expected{30, {Content::old}}.rescuedIn(Rescue::temporary));
}

// No room for a copy, but the new bytes fit in the old file's own page: rewritten in place.
TEST_F(EnvironmentFaultAsRoot, FullTmpfs) {
    if (!tmpfsCase("64k")) DODUV_SKIP("cannot mount a tmpfs here");
    succeeds("dd if=/dev/zero of=" + shellQuoted(runDir() + "/fill") + " bs=4k 2>/dev/null");
    // The precondition: not one byte more fits.
    ASSERT_FALSE(succeeds("echo x > " + shellQuoted(runDir() + "/probe") + " 2>/dev/null"));
    std::filesystem::remove(runDir() + "/probe");
    const ino_t inode = inodeOf(config());
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "644"});
    EXPECT_EQ(inodeOf(config()), inode);
}

TEST_F(EnvironmentFaultAsRoot, ImmutableFile) {
    newCase();
    if (!immutable(shellQuoted(config()))) DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), Expected{1, {Content::old}}.rescuedIn(Rescue::beside));
}

TEST_F(EnvironmentFaultAsRoot, ImmutableDirectoryAndFile) {
    newCase();
    if (!immutable(shellQuoted(config()) + " " + shellQuoted(runDir())))
        DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), Expected{1, {Content::old}}.rescuedIn(Rescue::temporary));
}

// An immutable directory refuses the new copy, but the file itself may still be
// written: the save falls back to rewriting it in place. An append-only one would take
// the copy but let it be neither renamed nor removed: none is made.
TEST_F(EnvironmentFaultAsRoot, ImmutableDirectoryWritableFile) {
    newCase();
    if (!immutable(shellQuoted(runDir()))) DODUV_SKIP("the file system of " << dir_ << " has no immutable flag");
    expectRun(*runSave(runDir()), {0, {Content::saved}});
}

TEST_F(EnvironmentFaultAsRoot, AppendOnlyDirectory) {
    newCase();
    const ino_t inode = inodeOf(config());
    const std::string dir = shellQuoted(runDir());
    chattrUsed();
    if (!succeeds("chattr +a " + dir + " 2>/dev/null"))
        DODUV_SKIP("the file system of " << dir_ << " has no append-only flag");
    const Undo appendOnly{"chattr -a " + dir};
    // The precondition: a new name there stays for good.
    ASSERT_TRUE(succeeds("touch " + dir + "/probe && ! rm " + dir + "/probe 2>/dev/null"));
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "644", {"probe"}});
    EXPECT_EQ(inodeOf(config()), inode);
}

TEST_F(EnvironmentFaultAsRoot, DirectoryWithoutWritePermissionAsNobody) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    newCase();
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)),
              Expected{13, {Content::old}}.rescuedIn(Rescue::temporary));
    // The same directory with a file nobody may write: the in-place fallback.
    newCase();
    chmod(config().c_str(), 0666);
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)), {0, {Content::saved}});
}

// A write-protected file is saved only where writing the file itself is allowed: not
// by its owner, who may not write it (13), but by root, who may; its mode stays 0444.
TEST_F(EnvironmentFaultAsRoot, WriteProtectedFileIsRefusedToItsOwnerAndSavedByRoot) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    newCase();
    ASSERT_EQ(chown(runDir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(config().c_str(), 65534, 65534), 0);
    chmod(config().c_str(), 0444);
    const ino_t inode = inodeOf(config());
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)),
              Expected{13, {Content::old}, "", "444"}.rescuedIn(Rescue::beside));
    EXPECT_EQ(inodeOf(config()), inode);

    newCase();
    chmod(config().c_str(), 0444);
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "444"});
}

TEST_F(EnvironmentFaultAsRoot, OwnerAndGroupAreKeptWhenRootSaves) {
    newCase();
    ASSERT_EQ(chown(config().c_str(), 65534, 65534), 0);
    chmod(config().c_str(), 0640);
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", "640"});
    EXPECT_EQ(ownerOf(config()), "65534:65534");
}

// A file of the user's whose group is not one of the user's: a copy could not be given
// that group, so the file is rewritten in place; a user in the group gets the copy, given
// the group. Either way owner, group and mode stay.
TEST_F(EnvironmentFaultAsRoot, FileOfTheUserInAGroupNotTheUsers) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    for (const bool inTheGroup : {false, true}) {
        SCOPED_TRACE(inTheGroup ? "the user in the file's group" : "the user not in the file's group");
        newCase();
        ASSERT_EQ(chown(runDir().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(config().c_str(), 65534, 1), 0);
        chmod(config().c_str(), 0640);
        // The precondition: nobody is in group 1 only where the case says so.
        const std::string prefix =
            inTheGroup ? nobody.substr(0, nobody.find(" --clear-groups")) + " --groups=1" : nobody;
        ASSERT_EQ(succeeds(prefix + " sh -c 'id -G | tr \" \" \"\\n\" | grep -qx 1'"), inTheGroup);
        const ino_t inode = inodeOf(config());
        expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(prefix)), {0, {Content::saved}, "", "640"});
        EXPECT_EQ(ownerOf(config()), "65534:1");
        EXPECT_EQ(inodeOf(config()) == inode, !inTheGroup) << (inTheGroup ? "not by a copy" : "not in place");
    }
}

// Saved by a user who may write root's file but cannot give a copy root as owner: the
// file is rewritten in place, and keeps its owner and inode.
TEST_F(EnvironmentFaultAsRoot, FileACopyCannotOwnIsRewrittenInPlace) {
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    newCase();
    chmod(runDir().c_str(), 0777);
    chmod(config().c_str(), 0666);
    const ino_t inode = inodeOf(config());
    expectRun(*runSave(runDir(), DoduvPane::Options().withPrefix(nobody)), {0, {Content::saved}, "", "666"});
    EXPECT_EQ(ownerOf(config()), "0:0");
    EXPECT_EQ(inodeOf(config()), inode);
}

// The way containers mount one configuration file (-v file:file): no copy could be
// renamed over the mount point, so none is made, and the file is rewritten in place. A
// save through the file's other name replaces that name's file, as any save does, and
// leaves the mount on the old one, now in no directory: a save through the mounted name
// then finds it removed and keeps the changes in a rescue copy, never writing them where
// no one would see them.
TEST_F(EnvironmentFaultAsRoot, SingleFileBindMount) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    newCase();
    const std::string real = caseFile("real.cfg");
    TempDir::write(real, oldConfig());
    chmod(real.c_str(), 0644);
    if (!mount("--bind " + shellQuoted(real), config())) DODUV_SKIP("cannot bind-mount a file here");
    // The precondition: the mount point is on its directory's own device, so only the mount says what it is.
    struct stat file {
    }, dir{};
    ASSERT_EQ(stat(config().c_str(), &file), 0);
    ASSERT_EQ(stat(runDir().c_str(), &dir), 0);
    ASSERT_EQ(file.st_dev, dir.st_dev);
    const ino_t inode = inodeOf(real);
    const std::string trace = caseFile("trace");
    expectRun(
        *runSave(runDir(), DoduvPane::underStrace(strace, "-o " + shellQuoted(trace) + " -e trace=openat,rename")),
        {0, {Content::saved}, "", "644"});
    EXPECT_EQ(slurp(real), savedConfig());
    EXPECT_EQ(inodeOf(real), inode);
    EXPECT_EQ(slurp(trace).find(".doduv-"), std::string::npos) << "a copy was made:\n" << slurp(trace);

    const std::string sortKeySet = savedWith(10, "E");
    expectEnd(runSet({"sortKey=E"}, "", real), {0, {Content::saved}});
    EXPECT_EQ(slurp(real), sortKeySet);
    EXPECT_NE(inodeOf(real), inode);
    ASSERT_EQ(stat(config().c_str(), &file), 0);
    ASSERT_EQ(file.st_nlink, 0u);  // the mount holds the old file, in no directory now

    const RunEnd end = runSet({"sortKey=E"});
    Expected refused{41, {Content::saved}};
    refused.rescued = sortKeySet;
    expectEnd(end, refused.rescuedIn(Rescue::beside));
    EXPECT_EQ(
        end.err.rfind("doduv: VX.CFG: changed since it was read (removed); your changes are in VX.CFG.unsaved-", 0), 0u)
        << end.err;
}

// A FAT file system through FUSE keeps no owners or permissions and has no hard links:
// the default file is still made there whole, and a save still lands.
TEST_F(EnvironmentFaultAsRoot, FatFileSystemThroughFuse) {
    const std::string fusefat = toolPath("fusefat"), mkfs = toolPath("mkfs.fat");
    if (fusefat.empty() || mkfs.empty()) DODUV_SKIP("fusefat and mkfs.fat (Debian: fusefat, dosfstools) are needed");
    if (access("/dev/fuse", R_OK | W_OK) != 0) DODUV_SKIP("FUSE is missing here (no /dev/fuse)");
    newCase(false);
    const std::string image = caseFile("fat.img");
    ASSERT_TRUE(
        succeeds("truncate -s 8M " + shellQuoted(image) + " && mkfs.fat " + shellQuoted(image) + " >/dev/null"));
    if (!succeeds("fusefat -o rw+ " + shellQuoted(image) + " " + shellQuoted(runDir()) + " 2>/dev/null"))
        DODUV_SKIP("fusefat cannot mount here");
    unmountedBySomeoneElse(runDir());

    const auto first = start(runDir());
    ASSERT_TRUE(first->waitForNotice()) << first->err();
    first->send("x");
    ASSERT_TRUE(first->quitAnswering('n'));
    ASSERT_TRUE(first->waitForEnd());
    EXPECT_EQ(first->status(), 0) << first->err();
    EXPECT_EQ(contentOf(config()), Content::fresh);
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});

    // Written anew: fusefat does not truncate a file opened for writing with O_TRUNC.
    unlink(config().c_str());
    TempDir::write(config(), oldConfig());
    ASSERT_EQ(contentOf(config()), Content::old);
    const std::string mode = modeOf(config());
    expectRun(*runSave(runDir()), {0, {Content::saved}, "", mode});
}

// The settings file along PATH on one file system, the current directory on another
// (a tmpfs): the copy is made beside the file, renamed on its own file system, and
// that directory is synced after the rename.
TEST_F(EnvironmentFaultAsRoot, FileAlongPathWithTheCurrentDirectoryOnAnotherFileSystem) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    newCase(false);
    const std::string bin = caseFile("bin");
    std::filesystem::create_directory(bin);
    TempDir::write(bin + "/VX.CFG", oldConfig());
    chmod((bin + "/VX.CFG").c_str(), 0644);
    if (!mountTmpfs(runDir())) DODUV_SKIP("cannot mount a tmpfs here");
    const std::string trace = caseFile("trace");
    DoduvPane::Options options =
        DoduvPane::underStrace(strace, "-y -o " + shellQuoted(trace) + " -e trace=rename,openat,fsync");
    options.env += " PATH=" + shellQuoted(bin);
    const auto run = runSave(runDir(), options);
    expectRun(*run, {0, {Content::saved}, bin + "/VX.CFG", "644"});
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{});
    const std::string t = slurp(trace);
    const size_t renamed = t.find("rename(\"" + bin + "/.doduv-");
    ASSERT_NE(renamed, std::string::npos) << t;
    bool synced = false;
    for (size_t at = t.find("fsync(", renamed); at != std::string::npos; at = t.find("fsync(", at + 1))
        synced = synced || t.compare(t.find(')', at) - bin.size() - 2, bin.size() + 2, "<" + bin + ">") == 0;
    EXPECT_TRUE(synced) << "the directory of the file is not synced after the rename:\n" << t.substr(renamed);
}

// A link from the current directory into another file system: the target is saved
// where it is, with its copy beside it there.
TEST_F(EnvironmentFaultAsRoot, LinkIntoAnotherFileSystem) {
    newCase();
    const std::string other = caseFile("other");
    std::filesystem::create_directory(other);
    if (!mountTmpfs(other)) DODUV_SKIP("cannot mount a tmpfs here");
    const std::string target = other + "/settings.cfg";
    TempDir::write(target, oldConfig());
    chmod(target.c_str(), 0644);
    unlink(config().c_str());
    ASSERT_EQ(symlink(target.c_str(), config().c_str()), 0);
    expectRun(*runSave(runDir()), {0, {Content::saved}, target, "644"});
    EXPECT_TRUE(std::filesystem::is_symlink(config()));
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

// Standard error unwritable: the report is lost, the exit code still carries the error.
TEST_F(EnvironmentFaultAsRoot, ReadOnlyMountWithStandardErrorFull) {
    if (!tmpfsCase("1m") || !succeeds("mount -o remount,ro " + shellQuoted(runDir())))
        DODUV_SKIP("cannot mount a tmpfs here");
    expectRun(*runSave(runDir(), DoduvPane::Options().withStderr("/dev/full")),
              Expected{30, {Content::old}}.rescuedIn(Rescue::temporary));
}

}  // namespace
}  // namespace doduv::test
