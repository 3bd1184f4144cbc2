// The save of --set, with no terminal, under the faults the editor's save is tried with:
// a directory that takes no new file, a file changed while the save runs, a full file
// system, a kill in the middle. Nothing is lost: the file is one whole version and the
// user's values are in the rescue copy the report names. Several pairs make one save.
// --dry-run ends as --set would where this user may not write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

constexpr int changedSinceRead = 41;

class SetCommandFault : public FaultRun {
   protected:
    // strace's words delaying the first fsync, the copy's, by three seconds.
    static std::string fsyncDelayed(const std::string& strace) {
        return strace + " -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=3000000:when=1";
    }
    Expected rescuing(int status, Content left, Rescue where) const {
        Expected want{status, {left}};
        want.rescued = sortKeySet;
        return want.rescuedIn(where);
    }

    const std::string sortKeySet = savedWith(10, "E");
};

TEST_F(SetCommandFault, DirectoryThatTakesNoNewFileAsRoot) {
    if (!isRoot()) DODUV_SKIP("setpriv needs root");
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    newCase();
    // --dry-run ends as the --set does, with nothing written, no rescue copy either.
    const RunEnd tried = runSet({"--dry-run", "sortKey=E"}, nobody);
    EXPECT_EQ(tried.status, 13) << tried.err;
    EXPECT_NE(tried.err.find("Permission denied"), std::string::npos) << tried.err;
    expectEnd(runSet({"sortKey=E"}, nobody), rescuing(13, Content::old, Rescue::temporary));
    // A file nobody may write itself is rewritten in place.
    newCase();
    chmod(config().c_str(), 0666);
    EXPECT_EQ(runSet({"--dry-run", "sortKey=E"}, nobody).status, 0);
    EXPECT_EQ(slurp(config()), oldConfig());
    const ino_t inode = inodeOf(config());
    expectEnd(runSet({"sortKey=E"}, nobody), {0, {Content::other}});
    EXPECT_EQ(slurp(config()), sortKeySet);
    EXPECT_EQ(inodeOf(config()), inode);
}

// No room for a copy: the file is rewritten in place, where the new bytes fit in its
// own page; an empty file has none, and is left empty.
TEST_F(SetCommandFault, FullFileSystemAsRoot) {
    if (!isRoot()) DODUV_SKIP("mounting a tmpfs needs root");
    if (!tmpfsCase("64k")) DODUV_SKIP("cannot mount a tmpfs here");
    succeeds("dd if=/dev/zero of=" + shellQuoted(runDir() + "/fill") + " bs=4k 2>/dev/null");
    const ino_t inode = inodeOf(config());
    expectEnd(runSet({"sortKey=E"}), {0, {Content::other}});
    EXPECT_EQ(slurp(config()), sortKeySet);
    EXPECT_EQ(inodeOf(config()), inode);

    TempDir::write(config(), "");
    succeeds("dd if=/dev/zero bs=4k 2>/dev/null >> " + shellQuoted(runDir() + "/fill"));  // the page freed
    // What an empty file reads as: every number 0, both characters 26, the entries empty.
    std::string fromEmpty = "v1.05\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nE\r\n\x1a\r\n";
    for (int i = 0; i < 7; ++i) fromEmpty += "0\r\n";
    for (int i = 0; i < 8; ++i) fromEmpty += "99999\r\n";
    for (int i = 1; i <= 30; ++i) fromEmpty += i == 1 ? "<DIR>\r\n0\r\n" : "\r\n0\r\n";
    Expected refused{28, {Content::other}};
    refused.rescued = fromEmpty;
    expectEnd(runSet({"sortKey=E"}), refused.rescuedIn(Rescue::temporary));
    EXPECT_EQ(slurp(config()), "");
}

struct ReadOnlyCase {
    const char* name;
    const char* mount;  // how the case's directory is made read-only once the file is there: "tmpfs" or "bind"
    const char* file;   // what it holds: "old", "lf" (the old file with its CRs taken out) or "none"
    std::vector<std::string> pairs;
    std::string fileArgument;  // FILE, or empty for the search
    int status;
    std::string rescued;  // the rescue copy's bytes in TMPDIR, or empty for none
};

// On a read-only file system: values already there write nothing and exit 0; a change,
// or the CR LF lines an LF-only file needs before VX reads it as anything but zeros,
// cannot land: exit 30, the file as it was, the version given in a rescue copy in TMPDIR.
// With no file at all, the default file cannot be made: the version given is kept the same way.
TEST_F(SetCommandFault, ReadOnlyFileSystemAsRoot) {
    if (!isRoot()) DODUV_SKIP("mounting a tmpfs needs root");
    const std::string remount = "mount -o remount,ro ", bindReadOnly = "mount -o remount,ro,bind ";
    const std::string lfOnly = [] {
        std::string s = oldConfig();
        std::erase(s, '\r');
        return s;
    }();
    const ReadOnlyCase cases[] = {
        {"value there", "tmpfs", "old", {"sortKey=N"}, "VX.CFG", 0, ""},
        {"values there, given another way, after --",
         "tmpfs",
         "old",
         {"sortKey=n", "borderColor=lightblue", "extColors.1.ext=<DIR>", "--"},
         "VX.CFG",
         0,
         ""},
        {"value there, found by the search", "bind", "old", {"pauseColor=13"}, "", 0, ""},
        {"change", "tmpfs", "old", {"sortKey=E"}, "VX.CFG", 30, savedWith(10, "E")},
        {"change, found by the search", "bind", "old", {"sortKey=E"}, "", 30, savedWith(10, "E")},
        {"value there, LF only", "tmpfs", "lf", {"sortKey=N"}, "VX.CFG", 30, savedConfig()},
        {"change, LF only", "bind", "lf", {"sortKey=E"}, "VX.CFG", 30, savedWith(10, "E")},
        {"no file, change", "tmpfs", "none", {"sortKey=E"}, "", 30, defaultConfigWith({{10, "E"}, {27, "<DIR>"}})},
        {"no file, the default value", "bind", "none", {"sortKey=N"}, "", 30, defaultConfigWith({{27, "<DIR>"}})},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tmpfs = std::string(c.mount) == "tmpfs";
        if (tmpfs && !tmpfsCase("1m")) DODUV_SKIP("cannot mount a tmpfs here");
        if (!tmpfs) newCase();
        if (std::string(c.file) == "lf") TempDir::write(config(), lfOnly);
        if (std::string(c.file) == "none") std::filesystem::remove(config());
        const std::string before = slurp(config());
        const std::string dir = shellQuoted(runDir());
        ASSERT_TRUE(tmpfs ? succeeds(remount + dir) : mount("--bind " + dir, runDir()) && succeeds(bindReadOnly + dir));
        ASSERT_NE(access(runDir().c_str(), W_OK), 0) << "precondition: the file system is read-only";
        ASSERT_EQ(errno, EROFS) << "precondition: the file system is read-only";
        // --dry-run first: it ends as the --set after it does, and leaves nothing, so that
        // the rescue copy the --set may leave is the only one.
        std::vector<std::string> tried = c.pairs;
        tried.insert(tried.begin(), "--dry-run");
        const RunEnd dry = runSet(tried, "", c.fileArgument);
        EXPECT_EQ(dry.status, c.status) << dry.err;
        if (c.status != 0) {
            EXPECT_NE(dry.err.find("Read-only file system"), std::string::npos) << dry.err;
        }
        EXPECT_EQ(slurp(config()), before);
        const RunEnd end = runSet(c.pairs, "", c.fileArgument);
        const std::string held = c.file;
        Expected want{c.status, {held == "none" ? Content::missing : held == "lf" ? Content::other : Content::old}};
        if (!c.rescued.empty()) want.rescued = c.rescued;
        expectEnd(end, want.rescuedIn(c.rescued.empty() ? Rescue::none : Rescue::temporary));
        EXPECT_EQ(slurp(config()), before) << "the file is not as it was";
        if (c.status == 0) {
            EXPECT_EQ(end.err, "");
        } else {
            EXPECT_NE(end.err.find("Read-only file system"), std::string::npos) << end.err;
        }
    }
}

// The hand edit lands while the save's copy is being synced, after the first look at the file.
TEST_F(SetCommandFault, FileChangedWhileTheSaveRuns) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace cannot trace here");
    newCase();
    const ino_t inode = inodeOf(config());
    auto set = startSet({"sortKey=E"}, fsyncDelayed(strace));
    ASSERT_TRUE(copyWritten(sortKeySet.size()));
    {
        std::fstream f(config(), std::ios::in | std::ios::out | std::ios::binary);
        f << editedConfig();
    }
    const RunEnd end = ended(*set);
    expectEnd(end, rescuing(changedSinceRead, Content::edited, Rescue::beside));
    EXPECT_EQ(inodeOf(config()), inode);
    EXPECT_NE(end.err.find("doduv: VX.CFG: changed since it was read (its content differs); it is left as it is; "
                           "your changes are in VX.CFG.unsaved-"),
              std::string::npos)
        << end.err;
}

TEST_F(SetCommandFault, KilledWhileTheSaveRunsLeavesTheOldFileAndNoCopy) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace cannot trace here");
    newCase();
    auto set = startSet({"sortKey=E"}, fsyncDelayed(strace));
    ASSERT_TRUE(copyWritten(sortKeySet.size()));
    const pid_t program = tracedProcess(set->pid());
    ASSERT_GT(program, 0);
    ASSERT_NE(program, set->pid());
    ASSERT_EQ(kill(program, SIGTERM), 0);
    expectEnd(ended(*set), {128 + SIGTERM, {Content::old}});
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

// Three pairs, one copy made and one rename over the file.
TEST_F(SetCommandFault, SeveralPairsAreOneSave) {
    const std::string strace = usableStrace();
    if (strace.empty()) DODUV_SKIP("strace cannot trace here");
    newCase();
    const std::string trace = caseFile("trace");
    expectEnd(runSet({"sortKey=E", "borderColor=1", "showHidden=no"},
                     strace + " -f -o " + trace + " -e trace=openat,rename,renameat,renameat2"),
              {0, {Content::other}});
    std::string want = savedConfig();
    for (const auto& [line, text] : {std::pair{4, "1"}, {10, "E"}, {16, "0"}}) {
        size_t start = 0;
        for (int i = 1; i < line; ++i) start = want.find("\r\n", start) + 2;
        want.replace(start, want.find("\r\n", start) - start, text);
    }
    EXPECT_EQ(slurp(config()), want);
    int copies = 0, renames = 0;
    std::istringstream calls(slurp(trace));
    for (std::string call; std::getline(calls, call);) {
        copies += call.find("openat(") != std::string::npos && call.find(".doduv-") != std::string::npos &&
                  call.find("O_CREAT") != std::string::npos;
        renames += call.find("rename") != std::string::npos && call.find("VX.CFG") != std::string::npos;
    }
    EXPECT_EQ(copies, 1) << slurp(trace);
    EXPECT_EQ(renames, 1) << slurp(trace);
}

}  // namespace
}  // namespace doduv::test
