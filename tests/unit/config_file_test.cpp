// loadConfig and saveConfig on real files in a scratch directory: where the file is
// found and saved, what a save keeps (links, permissions, the inode where it must),
// that a file changed since it was read is never saved over, that every failure, real
// or injected into one call, ends with its code, the old bytes and a rescue copy
// holding the user's version, and that reading is streamed and stops at line 86.
#include "storage/config_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "base/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "storage/create.h"
#include "storage/read.h"
#include "storage/unfinished_file.h"
#include "support/config_fixture.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

using Names = std::set<std::string>;

Names namesIn(const std::string& dir) {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Makes the nth call of one named operation fail with err; every other call is real.
class FailingFiles : public FileLayer {
   public:
    struct Fault {
        std::string op;
        int err;
        int nth = 1;
    };
    explicit FailingFiles(std::vector<Fault> faults = {}) : faults_(std::move(faults)) {}

    std::vector<std::string> calls;
    std::function<void(const std::string& op)> before;  // runs before each call, real or failed

    int open(const char* path, int flags, mode_t mode) override {
        return fails("open") ? -1 : FileLayer::open(path, flags, mode);
    }
    int mkstemp(char* t) override { return fails("mkstemp") ? -1 : FileLayer::mkstemp(t); }
    ssize_t read(int fd, void* b, size_t n) override { return fails("read") ? -1 : FileLayer::read(fd, b, n); }
    ssize_t write(int fd, const void* b, size_t n) override { return fails("write") ? -1 : FileLayer::write(fd, b, n); }
    off_t lseek(int fd, off_t o, int w) override { return fails("lseek") ? -1 : FileLayer::lseek(fd, o, w); }
    int ftruncate(int fd, off_t n) override { return fails("ftruncate") ? -1 : FileLayer::ftruncate(fd, n); }
    int fsync(int fd) override { return fails("fsync") ? -1 : FileLayer::fsync(fd); }
    int fchmod(int fd, mode_t m) override { return fails("fchmod") ? -1 : FileLayer::fchmod(fd, m); }
    int fchown(int fd, uid_t u, gid_t g) override { return fails("fchown") ? -1 : FileLayer::fchown(fd, u, g); }
    int close(int fd) override {
        // A failed close still closes, as on Linux.
        if (fails("close")) {
            FileLayer::close(fd);
            errno = faultErr_;
            return -1;
        }
        return FileLayer::close(fd);
    }
    int rename(const char* a, const char* b) override { return fails("rename") ? -1 : FileLayer::rename(a, b); }
    int renameNoReplace(const char* a, const char* b) override {
        return fails("renameNoReplace") ? -1 : FileLayer::renameNoReplace(a, b);
    }
    int link(const char* a, const char* b) override { return fails("link") ? -1 : FileLayer::link(a, b); }

   private:
    bool fails(const std::string& op) {
        calls.push_back(op);
        if (before) before(op);
        const int seen = int(std::count(calls.begin(), calls.end(), op));
        for (const Fault& f : faults_)
            if (f.op == op && f.nth == seen) {
                errno = faultErr_ = f.err;
                return true;
            }
        return false;
    }
    std::vector<Fault> faults_;
    int faultErr_ = 0;
};

std::string errorTail(int err) { return std::string(std::strerror(err)) + " (error " + std::to_string(err) + ")"; }

struct stat statOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// A scratch directory made current, and TMPDIR pointing to another one, so a rescue
// copy beside the file and one in the temporary directory can be told apart.
class ConfigFile : public ::testing::Test {
   protected:
    void SetUp() override {
        char tmpl[] = "/tmp/doduv-tmpdir-XXXXXX";
        tmp_ = mkdtemp(tmpl);
        if (const char* t = getenv("TMPDIR")) oldTmp_ = t;
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(tmp_);
    }

    // The rescue copy a report names: it must exist and hold exactly the bytes given.
    void expectRescue(const std::string& message, const std::string& where, const std::string& bytes) {
        const std::string named = "; your changes are in ";
        const size_t from = message.find(named), to = message.rfind(" (error ");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << message;
        const std::string copy = message.substr(from + named.size(), to - from - named.size());
        EXPECT_EQ(copy.rfind(where + "VX.CFG.unsaved-", 0), 0u) << copy;
        EXPECT_EQ(copy.size(), where.size() + std::strlen("VX.CFG.unsaved-XXXXXX")) << copy;
        EXPECT_EQ(TempDir::read(copy), bytes);
        EXPECT_EQ(statOf(copy).st_mode & 0777, 0600u);
    }

    std::string tmp_;
    std::optional<std::string> oldTmp_;
};

// The old file of most cases, and what saving it with borderColor 1 writes.
const std::string oldFile = fileOf(withLine(defaultLines(), 27, "OLD"));
const std::string savedFile = fileOf(withLine(withLine(defaultLines(), 4, "1"), 27, "<DIR>"));

mode_t currentMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Loaded from the old file (mode 0644), with borderColor changed to 1.
void loadOldAndEdit(TestProgram& t) {
    TempDir::write("VX.CFG", oldFile);
    chmod("VX.CFG", 0644);
    load(t);
    t.program.settings.borderColor = 1;
}

TEST_F(ConfigFile, PathDirectoryFileIsReadAndSavedBackUnderItsWholePath) {
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 4; ++i) {
        deep += "/a-directory-name-long-enough-to-pass-eighty-characters";
        mkdir(deep.c_str(), 0755);
    }
    mkdir(dir.file("empty").c_str(), 0755);
    setenv("PATH", (dir.file("empty") + ":" + deep).c_str(), 1);
    TempDir::write(deep + "/VX.CFG", fileOf(withLine(defaultLines(), 4, "3")));

    TestProgram t;
    load(t);
    EXPECT_EQ(t.program.configPath, deep + "/VX.CFG");
    EXPECT_EQ(t.program.settings.borderColor, 3);
    EXPECT_EQ(t.program.settings.entry(1).ext, "<DIR>");
    EXPECT_EQ(t.terminal.reads, 0);

    t.program.settings.borderColor = 5;
    save(t);
    EXPECT_EQ(TempDir::read(deep + "/VX.CFG"), fileOf(withLine(withLine(defaultLines(), 4, "5"), 27, "<DIR>")));
    EXPECT_EQ(namesIn(deep), Names({"VX.CFG"}));
    EXPECT_EQ(namesIn(dir.path()), Names({"a-directory-name-long-enough-to-pass-eighty-characters", "empty"}));
}

TEST_F(ConfigFile, CurrentDirectoryFileWinsAndIsTheOneSaved) {
    TempDir dir;
    mkdir(dir.file("bin").c_str(), 0755);
    setenv("PATH", dir.file("bin").c_str(), 1);
    const std::string onPath = fileOf(withLine(defaultLines(), 4, "2"));
    TempDir::write(dir.file("bin/VX.CFG"), onPath);
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(defaultLines(), 4, "1")));

    TestProgram t;
    load(t);
    EXPECT_EQ(t.program.configPath, "VX.CFG");
    EXPECT_EQ(t.program.settings.borderColor, 1);
    t.program.settings.sortKey = 'E';
    save(t);
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")),
              fileOf(withLine(withLine(withLine(defaultLines(), 4, "1"), 10, "E"), 27, "<DIR>")));
    EXPECT_EQ(TempDir::read(dir.file("bin/VX.CFG")), onPath);
}

TEST_F(ConfigFile, LoadSetsTheConsoleSwitches) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(withLine(defaultLines(), 17, "0"), 18, "1")));
    TestProgram t;
    load(t);
    EXPECT_FALSE(t.console().switches().directWrites);
    EXPECT_TRUE(t.console().switches().snowChecking);
}

TEST_F(ConfigFile, SaveKeepsALinkAndThePermissionBits) {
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
    ASSERT_EQ(lstat("VX.CFG", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(statOf("real/target.cfg").st_mode & 07777, 0640u);
    EXPECT_EQ(TempDir::read(dir.file("real/target.cfg")),
              fileOf(withLine(withLine(withLine(defaultLines(), 27, "<DIR>"), 29, std::string("\0EXE", 4)), 30, "12")));
    EXPECT_EQ(namesIn(dir.file("real")), Names({"target.cfg"}));
}

// The copy's name stays short, so a target named with 250 bytes still gets one.
TEST_F(ConfigFile, LinkToATargetWithAVeryLongName) {
    TempDir dir;
    const std::string name(250, 'n');
    TempDir::write(dir.file(name), oldFile);
    ASSERT_EQ(symlink(name.c_str(), "VX.CFG"), 0);
    TestProgram t;
    load(t);
    t.program.settings.borderColor = 1;
    save(t);
    EXPECT_EQ(TempDir::read(dir.file(name)), savedFile);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG", name}));
}

TEST_F(ConfigFile, SaveCopiesAreWrittenSyncedAndPermittedBeforeTheRename) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    chmod("VX.CFG", 0644);
    TestProgram t;
    load(t);
    FailingFiles files;
    save(t, files);
    const auto at = [&](const char* op) {
        return std::find(files.calls.begin(), files.calls.end(), op) - files.calls.begin();
    };
    EXPECT_LT(at("open"), at("mkstemp"));  // the file itself opened for writing first
    EXPECT_LT(at("mkstemp"), at("write"));
    EXPECT_LT(at("write"), at("fsync"));
    EXPECT_LT(at("fchmod"), at("rename"));
    EXPECT_LT(at("fsync"), at("close"));
    EXPECT_LT(at("close"), at("rename"));
    EXPECT_EQ(statOf("VX.CFG").st_mode & 07777, 0644u);
}

TEST_F(ConfigFile, FailedSavesEndWithTheirErrnoTheOldFileAndARescueCopyBesideIt) {
    struct Case {
        FailingFiles::Fault fault;
        const char* what;
    };
    const Case cases[] = {
        {{"open", EACCES}, "cannot open it for writing"},  // a write-protected file
        {{"open", EROFS}, "cannot open it for writing"},
        {{"read", EIO}, "cannot read it again"},
        {{"mkstemp", ENOSPC}, "cannot create a new copy beside it"},
        {{"write", ENOSPC}, "cannot write the new copy"},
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
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // VX.CFG and the rescue copy
    }
}

TEST_F(ConfigFile, RescueCopyGoesToTheTemporaryDirectoryElseTheReportSaysSo) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    // The copy's create fails (mkstemp 1), then the rescue beside it (2): the rescue lands in TMPDIR.
    FailingFiles besideRefused({{"mkstemp", EIO}, {"mkstemp", EACCES, 2}});
    ProgramExit e = stopOf([&] { save(t, besideRefused); });
    EXPECT_EQ(e.code, EIO);
    expectRescue(e.message, tmp_ + "/", savedFile);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));

    // A rescue cut short is removed before the next place is tried.
    FailingFiles besideFull({{"write", ENOSPC}, {"write", ENOSPC, 2}});
    e = stopOf([&] { save(t, besideFull); });
    expectRescue(e.message, tmp_ + "/", savedFile);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));

    FailingFiles nowhere({{"write", ENOSPC}, {"write", ENOSPC, 2}, {"write", ENOSPC, 3}});
    e = stopOf([&] { save(t, nowhere); });
    EXPECT_EQ(e.message,
              "doduv: VX.CFG: cannot write the new copy: No space left on device; it is unchanged; no copy "
              "of your changes could be written either (error 28)");
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
}

TEST_F(ConfigFile, RealFailuresEndWithTheirErrno) {
    TempDir dir;
    TempDir::write(dir.file("plain"), "not a directory");
    TestProgram t;
    t.program.configPath = "plain/VX.CFG";
    ProgramExit e = stopOf([&] { save(t); });
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_EQ(e.message.rfind("doduv: plain/VX.CFG: cannot look at it: Not a directory; it is unchanged; your changes "
                              "are in " +
                                  tmp_ + "/VX.CFG.unsaved-",
                              0),
              0u)
        << e.message;
    EXPECT_EQ(TempDir::read(dir.file("plain")), "not a directory");

    e = stopOf([&] { readConfigFile("plain/VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_EQ(e.message, "doduv: plain/VX.CFG: cannot open it: " + errorTail(ENOTDIR));

    // Anything but a regular file is refused once opened, without a read that could block.
    ASSERT_EQ(symlink("/dev/null", "VX.CFG"), 0);
    e = stopOf([&] { readConfigFile("VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, EINVAL);
    EXPECT_EQ(e.message, "doduv: VX.CFG: cannot read it: it is a character device, not a regular file (error 22)");
}

TEST_F(ConfigFile, FailedReadsEndWithTheirErrno) {
    for (const FailingFiles::Fault& fault : {FailingFiles::Fault{"open", EACCES}, {"read", EIO}, {"close", EIO}}) {
        SCOPED_TRACE(fault.op);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), newFileConfig());
        TestProgram t;
        FailingFiles files({fault});
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot " + std::string(fault.op) + " it: " + errorTail(fault.err));
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
    }
}

TEST_F(ConfigFile, FifoSwappedInAfterTheSearchIsRefusedWithoutBlocking) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    FailingFiles files;
    files.before = [&](const std::string& op) {
        if (op != "open" || !std::filesystem::is_regular_file("VX.CFG")) return;
        unlink("VX.CFG");
        mkfifo("VX.CFG", 0644);
    };
    TestProgram t;
    const ProgramExit e = stopOf([&] { load(t, files); });
    EXPECT_EQ(e.code, EINVAL);
    EXPECT_EQ(e.message, "doduv: VX.CFG: cannot read it: it is a FIFO, not a regular file (error 22)");
}

// Where a copy cannot stand in for the file, the file itself is rewritten: same inode, same mode.
TEST_F(ConfigFile, FileIsRewrittenInPlaceWhereACopyCannotStandIn) {
    const std::vector<FailingFiles::Fault> faults = {
        {"mkstemp", EACCES},        // a directory that takes no new file
        {"mkstemp", EROFS},         //
        {"mkstemp", ENAMETOOLONG},  //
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
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    }
}

TEST_F(ConfigFile, HardLinkedFileIsRewrittenInPlaceSoEveryNameSeesTheSave) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    ASSERT_EQ(link("VX.CFG", "other-name"), 0);
    const ino_t inode = statOf("VX.CFG").st_ino;
    TestProgram t;
    load(t);
    t.program.settings.borderColor = 1;
    FailingFiles files;
    save(t, files);
    EXPECT_EQ(std::count(files.calls.begin(), files.calls.end(), "mkstemp"), 0);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
    EXPECT_EQ(TempDir::read("other-name"), savedFile);
    EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG", "other-name"}));
}

TEST_F(ConfigFile, FailedInPlaceRewritesPutTheOldBytesBack) {
    struct Case {
        std::vector<FailingFiles::Fault> faults;  // after those of a directory that takes no new file
        std::string state;
    };
    const Case cases[] = {
        {{{"write", EIO}}, "it is unchanged"},
        {{{"fsync", EIO}}, "it is unchanged"},
        {{{"ftruncate", EIO}}, "it is unchanged"},
        {{{"write", ENOSPC}, {"write", ENOSPC, 2}}, "its old bytes could not all be put back"},
    };
    for (const Case& c : cases) {
        const FailingFiles::Fault& fault = c.faults[0];
        SCOPED_TRACE(fault.op + " " + c.state);
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        const ino_t inode = statOf("VX.CFG").st_ino;
        std::vector<FailingFiles::Fault> faults = {{"mkstemp", EACCES}, {"mkstemp", EACCES, 2}};
        faults.insert(faults.end(), c.faults.begin(), c.faults.end());
        FailingFiles files(faults);
        const ProgramExit e = stopOf([&] { save(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message.rfind("doduv: VX.CFG: cannot rewrite it in place: " +
                                      std::string(std::strerror(fault.err)) + "; " + c.state + "; your changes are in ",
                                  0),
                  0u)
            << e.message;
        expectRescue(e.message, tmp_ + "/", savedFile);
        EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
        EXPECT_EQ(statOf("VX.CFG").st_ino, inode);
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    }
}

TEST_F(ConfigFile, FileChangedSinceItWasReadIsLeftAsItIs) {
    const std::string edited = fileOf(withLine(defaultLines(), 27, "NEW"));  // as long as the old file
    struct Case {
        const char* how;
        std::function<void()> change;
        std::string reported;  // what the report says of it
        std::function<void()> check;
    };
    const Case cases[] = {
        {"edited in place",
         [&] {
             std::fstream f("VX.CFG", std::ios::in | std::ios::out | std::ios::binary);
             f << edited;
         },
         "its content differs); it is left as it is", [&] { EXPECT_EQ(TempDir::read("VX.CFG"), edited); }},
        {"appended to beyond line 86", [&] { std::ofstream("VX.CFG", std::ios::app) << "more"; },
         "its size differs); it is left as it is", [&] { EXPECT_EQ(TempDir::read("VX.CFG"), oldFile + "more"); }},
        {"replaced by the same bytes",
         [&] {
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
             EXPECT_TRUE(std::filesystem::is_symlink("VX.CFG"));
             EXPECT_EQ(TempDir::read("other.cfg"), oldFile);
         }},
        {"swapped for a FIFO",
         [&] {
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
        const Names before = namesIn(dir.path());
        const ProgramExit e = stopOf([&] { save(t); });
        EXPECT_EQ(e.code, fileChangedSinceRead);
        EXPECT_EQ(
            e.message.rfind("doduv: VX.CFG: changed since it was read (" + c.reported + "; your changes are in ", 0),
            0u)
            << e.message;
        expectRescue(e.message, "", savedFile);
        c.check();
        EXPECT_EQ(namesIn(dir.path()).size(), before.size() + 1);
    }
}

// Two runs on one file, both answering Y: the second must not undo the first.
TEST_F(ConfigFile, SecondOfTwoSavesFromOneFileIsRefused) {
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

TEST_F(ConfigFile, ReportsAreOneLineWithControlBytesAndBadUtf8Escaped) {
    TempDir dir;
    const std::string odd = "new\nline \x1b[31mred \xff \xc2\x9b é";
    mkdir(odd.c_str(), 0755);
    setenv("PATH", odd.c_str(), 1);
    TempDir::write(odd + "/VX.CFG", oldFile);
    TestProgram t;
    load(t);
    std::ofstream(odd + "/VX.CFG", std::ios::app) << "x";
    ProgramExit e = stopOf([&] { save(t); });
    const std::string shown = "new\\nline \\x1b[31mred \\xff \\xc2\\x9b é";
    EXPECT_EQ(e.message.rfind("doduv: " + shown + "/VX.CFG: changed since it was read", 0), 0u) << e.message;
    EXPECT_NE(e.message.find("; your changes are in " + shown + "/VX.CFG.unsaved-"), std::string::npos) << e.message;
    EXPECT_EQ(std::count_if(e.message.begin(), e.message.end(), [](char c) { return uint8_t(c) < 0x20; }), 0);

    unsetenv("PATH");
    TempDir::write("VX.CFG", fileOf(withLine(defaultLines(), 4, "12\x7f\x80\xe2\x82")));
    e = stopOf([&] { load(t); });
    EXPECT_EQ(e.message, "doduv: VX.CFG line 4: invalid number \"12\\x7f\\x80\\xe2\\x82\" (error 106)");

    const struct {
        std::string raw, shown;
    } texts[] = {
        {"tab\there\r", "tab\\there\\r"},
        {"\xe2\x82\xac euro, \xf0\x9f\x98\x80 face", "\xe2\x82\xac euro, \xf0\x9f\x98\x80 face"},
        {"\xc0\xaf overlong, \xed\xa0\x80 surrogate", "\\xc0\\xaf overlong, \\xed\\xa0\\x80 surrogate"},
        {"\xf5\x80\x80\x80 beyond, \x7f", "\\xf5\\x80\\x80\\x80 beyond, \\x7f"},
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const auto& text : texts) EXPECT_EQ(escapedForReport(text.raw), text.shown);
}

TEST_F(ConfigFile, NewFileNeverReplacesOneThatExists) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), "theirs");
    EXPECT_FALSE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), "theirs");
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
}

// A second run creating the default file meanwhile: its file is read, never replaced,
// whether the new file is linked into place or, without hard links, renamed.
TEST_F(ConfigFile, FileAppearingBeforeTheCreationIsReadNotReplaced) {
    for (const std::string placing : {"link", "renameNoReplace"}) {
        SCOPED_TRACE(placing);
        TempDir dir;
        const std::string theirs = fileOf(withLine(defaultLines(), 4, "4"));
        FailingFiles files(placing == "link" ? std::vector<FailingFiles::Fault>{}
                                             : std::vector<FailingFiles::Fault>{{"link", EPERM}});
        files.before = [&](const std::string& op) {
            if (op == placing && !std::filesystem::exists("VX.CFG")) TempDir::write(dir.file("VX.CFG"), theirs);
        };
        TestProgram t;  // no keys: the notice's wait would fail the test
        load(t, files);
        EXPECT_EQ(t.program.settings.borderColor, 4);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), theirs);
        EXPECT_EQ(t.terminal.reads, 0);
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    }
}

TEST_F(ConfigFile, NewFileAppearsWholeWithTheUsualModeWithOrWithoutHardLinks) {
    const std::vector<FailingFiles::Fault> neitherLinkNorNoReplace = {{"link", EPERM}, {"renameNoReplace", EINVAL}};
    for (const auto& faults :
         {std::vector<FailingFiles::Fault>{}, {{"link", EPERM}}, neitherLinkNorNoReplace, {{"fchmod", ENOSYS}}}) {
        SCOPED_TRACE(faults.empty() ? "plain" : faults.back().op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files(faults);
        load(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), newFileConfig());
        EXPECT_EQ(statOf("VX.CFG").st_nlink, 1u);
        if (faults.empty() || faults[0].op != "fchmod") {
            EXPECT_EQ(statOf("VX.CFG").st_mode & 0777, 0666 & ~currentMask());
        }
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
        // The file is written and synced under another name before it appears.
        const auto at = [&](const char* op) {
            return std::find(files.calls.begin(), files.calls.end(), op) - files.calls.begin();
        };
        EXPECT_LT(at("fsync"), at("link"));
    }
}

TEST_F(ConfigFile, DirectoryNamedLikeTheFileStopsInsteadOfLooping) {
    TempDir dir;
    mkdir(dir.file("VX.CFG").c_str(), 0755);
    TestProgram t;
    const ProgramExit e = stopOf([&] { load(t); });
    EXPECT_EQ(e.code, EEXIST);
    EXPECT_TRUE(e.message.ends_with("(error " + std::to_string(EEXIST) + ")")) << e.message;
    EXPECT_EQ(t.terminal.reads, 0);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
}

TEST_F(ConfigFile, FailedCreationLeavesNoFile) {
    struct Case {
        std::vector<FailingFiles::Fault> faults;
        const char* what;
    };
    const Case cases[] = {
        {{{"mkstemp", EACCES}}, "create"}, {{{"fchmod", EIO}}, "create"},
        {{{"write", ENOSPC}}, "write"},    {{{"write", EFBIG}}, "write"},
        {{{"fsync", EIO}}, "write"},       {{{"close", EIO}}, "close"},
        {{{"link", EIO}}, "create"},       {{{"link", EPERM}, {"renameNoReplace", EINVAL}, {"rename", EIO}}, "create"},
    };
    for (const Case& c : cases) {
        const FailingFiles::Fault& last = c.faults.back();
        SCOPED_TRACE(last.op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files(c.faults);
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, last.err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot " + std::string(c.what) + " it: " + errorTail(last.err));
        EXPECT_EQ(namesIn(dir.path()), Names{});
        EXPECT_EQ(t.terminal.reads, 0);
    }
}

TEST_F(ConfigFile, SignalHandlerRemovesOnlyAnUnfinishedFile) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);

    // As if a fatal signal came in while the copy was being synced.
    FailingFiles files;
    Names during;
    files.before = [&](const std::string& op) {
        if (op != "fsync" || !during.empty()) return;
        during = namesIn(dir.path());
        removeUnfinishedFile();
    };
    ProgramExit e = stopOf([&] { save(t, files); });
    EXPECT_EQ(during.size(), 2u);
    EXPECT_EQ(e.code, ENOENT);  // the rename finds its copy gone
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), oldFile);
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // VX.CFG and the rescue copy

    // The temporary file of a new one goes too, and nothing appears; a finished one stays.
    TempDir empty;
    FailingFiles creating;
    creating.before = [&](const std::string& op) {
        if (op == "write") removeUnfinishedFile();
    };
    e = stopOf([&] { createNewFile("VX.CFG", newFileConfig(), creating); });
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(namesIn(empty.path()), Names{});
    ASSERT_TRUE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    removeUnfinishedFile();
    EXPECT_EQ(TempDir::read(empty.file("VX.CFG")), newFileConfig());
}

// Hands out a file in pieces of a given size, then (when endless) a thousand pieces
// of junk, and counts what it handed out.
class PieceSource : public ByteSource {
   public:
    PieceSource(std::string bytes, size_t piece, bool endless = false)
        : bytes_(std::move(bytes)), piece_(piece), endless_(endless) {}
    std::string_view next() override {
        ++pieces;
        if (pos_ < bytes_.size()) {
            const std::string_view out = std::string_view(bytes_).substr(pos_, piece_);
            pos_ += out.size();
            return out;
        }
        junk_.assign(piece_, 'J');
        return endless_ && pieces < 1000 ? std::string_view(junk_) : std::string_view();
    }
    void consumed(std::string_view bytes) override { taken.add(bytes); }
    int pieces = 0;
    BytesRead taken;  // what the reader handed back as consumed

   private:
    std::string bytes_, junk_;
    size_t piece_, pos_ = 0;
    bool endless_;
};

TEST_F(ConfigFile, ReadingInPiecesGivesTheSameRecordAndStopsAtLine86) {
    const auto d = defaultLines();
    const std::string files[] = {
        fileOf(withLine(withLine(d, 4, "  \t12 words"), 27, "LONGER THAN FIVE")),
        fileOf(withLine(withLine(d, 10, ""), 30, "$1f")),  // an empty character line swallows the next
        fileOf(withLine(d, 29,
                        "AB\x1A"
                        "CD")),
        fileOf(std::vector<std::string>(d.begin(), d.begin() + 20)),
        fileOf(withLine(d, 86, "31")) + "beyond line 86",
        fileOf(withLine(d, 28, std::string(100, ' ') + "7")),
    };
    for (const std::string& bytes : files) {
        const Settings whole = parseConfig(bytes, "VX.CFG");
        for (size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
            SCOPED_TRACE(std::to_string(piece) + "-byte pieces of a " + std::to_string(bytes.size()) + "-byte file");
            PieceSource source(bytes, piece);
            EXPECT_EQ(parseConfig(source, "VX.CFG"), whole);
        }
    }

    // Nothing after line 86 is asked for, however much follows.
    const std::string file = fileOf(withLine(d, 86, "31"));
    for (size_t piece : {1u, 5u, 100u}) {
        PieceSource source(file, piece, true);
        BytesRead expected;
        expected.add(file);
        EXPECT_EQ(parseConfig(source, "VX.CFG").entry(30).color, 31);
        EXPECT_EQ(source.taken, expected);
        EXPECT_LE(source.pieces, int((file.size() + piece - 1) / piece) + 1);
    }

    // A malformed number found in pieces names its line as a whole read does.
    PieceSource source(fileOf(withLine(withLine(d, 3, ""), 40, "x")), 3);
    const ProgramExit e = stopOf([&] { parseConfig(source, "VX.CFG"); });
    EXPECT_EQ(e.message, "doduv: VX.CFG line 10: invalid number \"N\" (error 106)");
}

TEST_F(ConfigFile, LongLinesStreamPastWithoutBeingHeld) {
    // Line 27 of 8 MB and a number run of 8 MB on line 4: only 5 and 32 bytes of them count.
    auto lines = withLine(withLine(defaultLines(), 27, std::string(8 << 20, 'A')), 4, std::string(8 << 20, '0'));
    const std::string bytes = fileOf(lines);
    PieceSource source(bytes, 65536);
    const Settings s = parseConfig(source, "VX.CFG");
    EXPECT_EQ(s, parseConfig(fileOf(withLine(defaultLines(), 4, "0")), "VX.CFG"));
    EXPECT_EQ(source.taken.size(), bytes.size());
}

}  // namespace
}  // namespace doduv::test
