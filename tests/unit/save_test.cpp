// The save on real files: what it keeps (links, permissions, the inode where it must),
// the order of its steps, a file changed since it was read never saved over, and every
// failure, real or injected into one call, ending with its code, the old bytes and a
// rescue copy holding the user's version.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "ending/program_exit.h"
#include "settings/config_writer.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/skip.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

// The fixture adds nothing to its base but the suite's name. Each test here puts a file into a
// fresh TempDir, which is also the working directory, so plain "VX.CFG" is the file in it. It
// loads the file into a TestProgram, changes a setting or the file itself, and saves. Some saves
// go through FailingFiles, which records the calls and fails chosen ones. A save then either lands
// or stops the program with a ProgramExit caught by stopOf. The checks compare bytes, inode, mode
// and the directory's names, so a stray copy left behind fails a test as surely as wrong contents
// do.
class Saving : public StorageScratch {};

TEST_F(Saving, SaveKeepsALinkAndThePermissionBits) {
    TempDir dir;
    mkdir(dir.file("real").c_str(), 0755);
    TempDir::write(dir.file("real/target.cfg"), newFileConfig());
    chmod(dir.file("real/target.cfg").c_str(), 0640);
    ASSERT_EQ(symlink("real/target.cfg", "VX.CFG"), 0);

    TestProgram t;
    load(t);
    t.program.settings.entry(2) = {std::string("\0EXE", 4), 12};
    save(t);

    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even where
    // the link is intact. A save that renamed its copy onto the link's own name would fail here.
    ASSERT_EQ(lstat("VX.CFG", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(statOf("real/target.cfg").st_mode & 07777, 0640u);
    EXPECT_EQ(TempDir::read(dir.file("real/target.cfg")),
              fileOf(withLine(withLine(withLine(defaultLines(), 27, "<DIR>"), 29, std::string("\0EXE", 4)), 30, "12")));
    EXPECT_EQ(nameSet(dir.file("real")), Names({"target.cfg"}));
}

// The copy's name stays short, so a target named with 250 bytes still gets one.
TEST_F(Saving, LinkToATargetWithAVeryLongName) {
    TempDir dir;
    // File names usually end at 255 bytes, so 250 leaves room for 5 more. Adding just the six X
    // that mkstemp needs would make 256 and fail with ENAMETOOLONG.
    const std::string name(250, 'n');
    TempDir::write(dir.file(name), oldFile);
    ASSERT_EQ(symlink(name.c_str(), "VX.CFG"), 0);
    TestProgram t;
    load(t);
    t.program.settings.borderColor = 1;
    save(t);
    EXPECT_EQ(TempDir::read(dir.file(name)), savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG", name}));
}

TEST_F(Saving, SaveCopiesAreWrittenSyncedAndPermittedBeforeTheRename) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    chmod("VX.CFG", 0644);
    TestProgram t;
    load(t);
    FailingFiles files;
    save(t, files);
    EXPECT_LT(files.firstCall("open"), files.firstCall("mkstemp"));  // the file itself opened for writing first
    EXPECT_LT(files.firstCall("mkstemp"), files.firstCall("write"));
    EXPECT_LT(files.firstCall("write"), files.firstCall("fsync"));
    EXPECT_LT(files.firstCall("fchmod"), files.firstCall("rename"));
    EXPECT_LT(files.firstCall("fsync"), files.firstCall("close"));
    EXPECT_LT(files.firstCall("close"), files.firstCall("rename"));
    EXPECT_EQ(statOf("VX.CFG").st_mode & 07777, 0644u);
}

TEST_F(Saving, FailedSavesEndWithTheirErrnoTheOldFileAndARescueCopyBesideIt) {
    struct Case {
        FailingFiles::Fault fault;
        const char* what;
    };
    const Case cases[] = {
        {{"open", EACCES}, "cannot open it for writing"},  // a write-protected file
        {{"open", EROFS}, "cannot open it for writing"},
        {{"read", EIO}, "cannot read it again"},
        {{"mkstemp", EIO}, "cannot create a new copy beside it"},
        {{"write", EFBIG}, "cannot write the new copy"},
        {{"write", EIO}, "cannot write the new copy"},
        {{"fchmod", EIO}, "cannot give the new copy its permissions"},
        {{"fsync", EIO}, "cannot flush the new copy to disk"},
        {{"close", EIO}, "cannot close the new copy"},
        {{"rename", EIO}, "cannot put the new copy in its place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.op + " " + std::strerror(c.fault.err));
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        const ino_t inode = statOf("VX.CFG").st_ino;
        FailingFiles files({c.fault});
        const ProgramExit e = stopOf([&] { save(t, files); });
        EXPECT_EQ(e.code, c.fault.err);
        EXPECT_EQ(e.message.rfind("doduv: VX.CFG: " + std::string(c.what) + ": " + std::strerror(c.fault.err) +
                                      "; it is unchanged; your changes are in VX.CFG.unsaved-",
                                  0),
                  0u)
            << e.message;
        expectRescue(e.message, "", savedFile);
        EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
        EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
        EXPECT_EQ(nameSet(dir.path()).size(), 2u);  // VX.CFG and the rescue copy
    }
}

// Where a copy cannot stand in for the file, the file itself is rewritten: same inode, same mode.
TEST_F(Saving, FileIsRewrittenInPlaceWhereACopyCannotStandIn) {
    const std::vector<FailingFiles::Fault> faults = {
        {"mkstemp", EACCES},        // a directory that takes no new file
        {"mkstemp", EROFS},         //
        {"mkstemp", ENAMETOOLONG},  //
        {"mkstemp", EMFILE},        // no descriptor left for a second file
        {"mkstemp", ENFILE},        //
        {"mkstemp", ENOSPC},        // no room for a second file: the rewrite needs none
        {"mkstemp", EDQUOT},        //
        {"write", ENOSPC},          //
        {"write", EDQUOT},          //
        {"fsync", ENOSPC},          // room found lacking only when the copy is flushed
        {"close", EDQUOT},          //
        {"rename", EXDEV},          //
        {"rename", EBUSY},          // a single-file bind mount
        {"rename", EPERM},          // a sticky directory, the file another user's
        {"fchmod", EPERM},          // the copy cannot have the file's mode
        {"fchmod", ENOSYS},         //
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.op + " " + std::strerror(fault.err));
        TempDir dir;
        TempDir::write("VX.CFG", fileOf(withLine(defaultLines(), 4, "99999")) + "trailing bytes beyond line 86");
        chmod("VX.CFG", 0640);
        const ino_t inode = statOf("VX.CFG").st_ino;
        TestProgram t;
        load(t);
        FailingFiles files({fault});
        save(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), fileOf(withLine(withLine(defaultLines(), 4, "-31073"), 27, "<DIR>")));
        EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
        EXPECT_EQ(statOf("VX.CFG").st_mode & 07777, 0640u);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

TEST_F(Saving, HardLinkedFileIsRewrittenInPlaceSoEveryNameSeesTheSave) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    ASSERT_EQ(link("VX.CFG", "other-name"), 0);
    const ino_t inode = statOf("VX.CFG").st_ino;
    TestProgram t;
    load(t);
    t.program.settings.borderColor = 1;
    FailingFiles files;
    save(t, files);
    EXPECT_EQ(files.count("mkstemp"), 0);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
    EXPECT_EQ(TempDir::read("other-name"), savedFile);
    EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG", "other-name"}));
}

// Each write takes at most half of what it is given, as on a file system filling up.
class HalfWrites : public FailingFiles {
   public:
    using FailingFiles::FailingFiles;
    ssize_t write(int fd, const void* b, size_t n) override { return FailingFiles::write(fd, b, n > 1 ? n / 2 : n); }
};

// The report says what the file holds after a failed rewrite, as read back: where the
// put-back failed too, the file may still hold the old bytes, and then says so.
TEST_F(Saving, FailedInPlaceRewritesPutTheOldBytesBack) {
    struct Case {
        const char* how;
        std::vector<FailingFiles::Fault> faults;  // after those of a directory that takes no new file
        bool halfWrites;
        std::string state;
    };
    const std::string unchanged = "it is unchanged", mixed = "its old bytes could not all be put back";
    const Case cases[] = {
        {"write", {{"write", EIO}}, false, unchanged},
        {"fsync", {{"fsync", EIO}}, false, unchanged},
        {"ftruncate", {{"ftruncate", EIO}}, false, unchanged},
        {"the put-back fails, nothing written", {{"write", ENOSPC}, {"write", ENOSPC, 2}}, false, unchanged},
        {"the put-back fails, half written", {{"write", ENOSPC, 2}, {"write", ENOSPC, 3}}, true, mixed},
    };
    for (const Case& c : cases) {
        const FailingFiles::Fault& fault = c.faults[0];
        SCOPED_TRACE(c.how);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        const ino_t inode = statOf("VX.CFG").st_ino;
        std::vector<FailingFiles::Fault> faults = {{"mkstemp", EACCES}, {"mkstemp", EACCES, 2}};
        faults.insert(faults.end(), c.faults.begin(), c.faults.end());
        std::unique_ptr<FailingFiles> files =
            c.halfWrites ? std::make_unique<HalfWrites>(faults) : std::make_unique<FailingFiles>(faults);
        const ProgramExit e = stopOf([&] { save(t, *files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message.rfind("doduv: VX.CFG: cannot rewrite it in place: " +
                                      std::string(std::strerror(fault.err)) + "; " + c.state + "; your changes are in ",
                                  0),
                  0u)
            << e.message;
        expectRescue(e.message, tmp_ + "/", savedFile);
        EXPECT_EQ(TempDir::read("VX.CFG") == oldFile, c.state == unchanged);
        EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

// A write clears what the writer may not keep (the kernel's rule for a writer without
// CAP_FSETID, played here by the file layer): the save puts it back where it may, and
// where it may not, says so in the line it returns, the save made all the same.
class ClearingWrites : public FailingFiles {
   public:
    using FailingFiles::FailingFiles;
    ssize_t write(int fd, const void* b, size_t n) override {
        struct stat st {};
        if (fstat(fd, &st) == 0 && (st.st_mode & S_ISUID)) FileLayer::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID));
        return FailingFiles::write(fd, b, n);
    }
};

TEST_F(Saving, InPlaceRewritePutsBackTheSetIdBitsAWriteCleared) {
    struct Case {
        std::vector<FailingFiles::Fault> faults;  // after that of a directory that takes no new file
        std::string note;
        mode_t mode;
    };
    const Case cases[] = {
        {{}, "", 04754},
        {{{"fchmod", EPERM}},
         "VX.CFG: saved in place, but its mode is 754, not 4754 as before (Operation not permitted)",
         0754},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        chmod("VX.CFG", 04754);
        std::vector<FailingFiles::Fault> faults = {{"mkstemp", EACCES}};
        faults.insert(faults.end(), c.faults.begin(), c.faults.end());
        ClearingWrites files(faults);
        EXPECT_EQ(saveConfig(t.file.configPath, t.file.asRead, t.program.settings, files), c.note);
        EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
        EXPECT_EQ(statOf("VX.CFG").st_mode & 07777, c.mode);
        // Put back before the sync that makes the new bytes durable, so that it is durable too.
        EXPECT_LT(files.firstCall("fchmod"), files.firstCall("fsync"));
    }
}

TEST_F(Saving, FileChangedSinceItWasReadIsLeftAsItIs) {
    // With the length equal, a comparison of sizes cannot notice this edit; the contents have to
    // be compared.
    const std::string edited = fileOf(withLine(defaultLines(), 27, "NEW"));  // as long as the old file
    struct Case {
        const char* how;
        std::function<void()> change;
        // Starts inside the report's bracket and closes it. A removed file has no "left as it is"
        // after it, since nothing is there to leave.
        std::string reported;  // what the report says of it
        std::function<void()> check;
    };
    const Case cases[] = {
        {"edited in place",
         [&] {
             // Opened for both reading and writing, the stream neither truncates nor replaces the
             // file, so the inode stays the same and the content is the one thing that differs.
             std::fstream f("VX.CFG", std::ios::in | std::ios::out | std::ios::binary);
             f << edited;
         },
         "its content differs); it is left as it is", [&] { EXPECT_EQ(TempDir::read("VX.CFG"), edited); }},
        {"appended to beyond line 86", [&] { std::ofstream("VX.CFG", std::ios::app) << "more"; },
         "its size differs); it is left as it is", [&] { EXPECT_EQ(TempDir::read("VX.CFG"), oldFile + "more"); }},
        {"replaced by the same bytes",
         [&] {
             // The bytes are equal and the name is the same, but the rename brings in another
             // file. Equal contents are not enough for the save to go ahead.
             TempDir::write("new", oldFile);
             std::filesystem::rename("new", "VX.CFG");
         },
         "replaced by another file); it is left as it is", [&] { EXPECT_EQ(TempDir::read("VX.CFG"), oldFile); }},
        {"removed", [&] { unlink("VX.CFG"); }, "removed)",
         [&] { EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("VX.CFG"))); }},
        {"swapped for a link to another file",
         [&] {
             TempDir::write("other.cfg", oldFile);
             unlink("VX.CFG");
             symlink("other.cfg", "VX.CFG");
         },
         "replaced by another file); it is left as it is",
         [&] {
             // Both the link and the file it leads to are checked: a save that followed the new
             // link would overwrite other.cfg, which was never loaded.
             EXPECT_TRUE(std::filesystem::is_symlink("VX.CFG"));
             EXPECT_EQ(TempDir::read("other.cfg"), oldFile);
         }},
        {"swapped for a FIFO",
         [&] {
             // Opening a FIFO can block until its other end is opened, so a save that waited there
             // would hang this test instead of failing it.
             unlink("VX.CFG");
             mkfifo("VX.CFG", 0644);
         },
         "now a FIFO); it is left as it is", [&] { EXPECT_TRUE(std::filesystem::is_fifo("VX.CFG")); }},
        {"swapped for a directory",
         [&] {
             unlink("VX.CFG");
             mkdir("VX.CFG", 0755);
         },
         "now a directory); it is left as it is", [&] { EXPECT_TRUE(std::filesystem::is_directory("VX.CFG")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        c.change();
        // Counted after the change, because the cases leave different numbers of names: none when
        // the file is removed, two when a link and its target stand in for it. The rescue copy
        // then adds exactly one.
        const Names before = nameSet(dir.path());
        const ProgramExit e = stopOf([&] { save(t); });
        // This code is the program's own constant for a changed file, not the errno of a failed
        // call.
        EXPECT_EQ(e.code, fileChangedSinceRead);
        EXPECT_EQ(
            e.message.rfind("doduv: VX.CFG: changed since it was read (" + c.reported + "; your changes are in ", 0),
            0u)
            << e.message;
        expectRescue(e.message, "", savedFile);
        c.check();
        EXPECT_EQ(nameSet(dir.path()).size(), before.size() + 1);
    }
}

// Two runs on one file, both answering Y: the second must not undo the first.
TEST_F(Saving, SecondOfTwoSavesFromOneFileIsRefused) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    TestProgram first, second;
    load(first);
    load(second);
    first.program.settings.borderColor = 1;
    second.program.settings.sortKey = 'E';
    save(first);
    const ProgramExit e = stopOf([&] { save(second); });
    EXPECT_EQ(e.code, fileChangedSinceRead);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
    expectRescue(e.message, "", fileOf(withLine(withLine(defaultLines(), 10, "E"), 27, "<DIR>")));
}

// The value of a user attribute, or empty when there is none.
std::string attributeOf(const std::string& path, const char* name) {
    // A value longer than the buffer makes getxattr fail with ERANGE and so reads as empty too;
    // the tests store one and two bytes.
    char value[256];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    // The value comes without a terminating NUL, so its length has to be passed on.
    return n < 0 ? std::string() : std::string(value, size_t(n));
}

// A copy carries the file's extended attributes, and only those; where one cannot be
// read or given, the file is rewritten in place and keeps them all.
TEST_F(Saving, CopyCarriesTheExtendedAttributesElseTheFileIsRewrittenInPlace) {
    struct Case {
        const char* how;
        // The faults numbered 2 strike at the second attribute, when the first has already been
        // read or given. A half-equipped copy must then be dropped rather than renamed into place.
        std::vector<FailingFiles::Fault> faults;
        bool inPlace;
    };
    const Case cases[] = {
        {"given to the copy", {}, false},
        {"the file's cannot be listed", {{"flistxattr", EIO}}, true},
        {"one cannot be read", {{"fgetxattr", EIO, 2}}, true},
        {"one cannot be given", {{"fsetxattr", EPERM, 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        // User attributes depend on the file system, so a refusal here skips the test instead of
        // failing it.
        if (setxattr("VX.CFG", "user.first", "1", 1, 0) != 0 || setxattr("VX.CFG", "user.second", "22", 2, 0) != 0)
            DODUV_SKIP("the file system of " << dir.path() << " takes no user attributes");
        const ino_t inode = statOf("VX.CFG").st_ino;
        FailingFiles files(c.faults);
        save(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
        // A copy exists beside the old file until the rename, so the two cannot share an inode
        // number; the same number afterwards means a rewrite in place.
        EXPECT_EQ(statOf("VX.CFG").st_ino == inode, c.inPlace);
        EXPECT_EQ(attributeOf("VX.CFG", "user.first"), "1");
        EXPECT_EQ(attributeOf("VX.CFG", "user.second"), "22");
        // With size 0 listxattr returns the bytes the name list needs, each name with its NUL: 11
        // for user.first and 12 for user.second, 23 in all. A further attribute on the file would
        // make it more.
        EXPECT_EQ(listxattr("VX.CFG", nullptr, 0), ssize_t(sizeof "user.first" + sizeof "user.second"));
        EXPECT_EQ(statOf("VX.CFG").st_mode & 07777, 0644u);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

// Whatever open descriptor of a file beside the target, its own included.
std::vector<std::string> openFilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed between the listing and the reading of its link. The error
        // code turns that into a skipped entry instead of an exception.
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(e.path(), gone).string();
        // The added slash keeps out a neighbouring directory whose name merely begins alike, such
        // as /tmp/ab for /tmp/a, and also a descriptor of the directory itself.
        if (!gone && target.rfind(dir + "/", 0) == 0) out.push_back(target);
    }
    return out;
}

// A rescue copy needs one descriptor: the target and the save's copy are closed before it
// is made, so a run at its descriptor limit still keeps the user's version.
TEST_F(Saving, TargetAndCopyAreClosedBeforeTheRescueCopy) {
    struct Case {
        const char* how;
        std::vector<FailingFiles::Fault> faults;  // the last mkstemp is the rescue copy's
    };
    const Case cases[] = {
        {"the copy cannot be written", {{"write", EIO}}},
        {"the rewrite in place fails", {{"mkstemp", EACCES}, {"write", EIO}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        FailingFiles files(c.faults);
        std::vector<std::vector<std::string>> openAtEachCreate;
        files.before = [&](const std::string& op) {
            if (op == "mkstemp") openAtEachCreate.push_back(openFilesIn(dir.path()));
        };
        const ProgramExit e = stopOf([&] { save(t, files); });
        EXPECT_NE(e.message.find("; your changes are in VX.CFG.unsaved-"), std::string::npos) << e.message;
        ASSERT_GE(openAtEachCreate.size(), 2u);
        EXPECT_EQ(openAtEachCreate.front().size(), 1u) << "the target is open while the copy is made";
        EXPECT_EQ(openAtEachCreate.back(), std::vector<std::string>{}) << "still open at the rescue copy";
    }
}

}  // namespace
}  // namespace doduv::test
