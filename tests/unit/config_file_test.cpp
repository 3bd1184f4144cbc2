// loadConfig and saveConfig on real files in a scratch directory: where the file
// is found and saved, what a save keeps (links, permissions), and that every
// failure, real or injected into one call, ends with its errno and the old bytes.
#include "settings/config_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "screen/program_exit.h"
#include "settings/config_writer.h"
#include "settings/safe_file.h"
#include "settings/save_in_progress.h"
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
    int fsync(int fd) override { return fails("fsync") ? -1 : FileLayer::fsync(fd); }
    int fchmod(int fd, mode_t m) override { return fails("fchmod") ? -1 : FileLayer::fchmod(fd, m); }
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

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(ConfigFile, PathDirectoryFileIsReadAndSavedBackUnderItsWholePath) {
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

TEST(ConfigFile, CurrentDirectoryFileWinsAndIsTheOneSaved) {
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

TEST(ConfigFile, LoadSetsTheConsoleSwitches) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(withLine(defaultLines(), 17, "0"), 18, "1")));
    TestProgram t;
    load(t);
    EXPECT_FALSE(t.console().switches().directWrites);
    EXPECT_TRUE(t.console().switches().snowChecking);
}

TEST(ConfigFile, SaveKeepsALinkAndThePermissionBits) {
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
    ASSERT_EQ(stat("real/target.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(TempDir::read(dir.file("real/target.cfg")),
              fileOf(withLine(withLine(withLine(defaultLines(), 27, "<DIR>"), 29, std::string("\0EXE", 4)), 30, "12")));
    EXPECT_EQ(namesIn(dir.file("real")), Names({"target.cfg"}));
}

TEST(ConfigFile, SaveCopiesAreWrittenSyncedAndPermittedBeforeTheRename) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    TestProgram t;
    load(t);
    FailingFiles files;
    save(t, files);
    const auto at = [&](const char* op) {
        return std::find(files.calls.begin(), files.calls.end(), op) - files.calls.begin();
    };
    EXPECT_LT(at("mkstemp"), at("write"));
    EXPECT_LT(at("write"), at("fsync"));
    EXPECT_LT(at("fchmod"), at("rename"));
    EXPECT_LT(at("fsync"), at("close"));
    EXPECT_LT(at("close"), at("rename"));
}

TEST(ConfigFile, FailedSavesEndWithTheirErrnoAndLeaveTheOldFile) {
    const std::vector<FailingFiles::Fault> faults = {
        {"mkstemp", ENOSPC}, {"write", ENOSPC}, {"write", EIO},    {"fchmod", EPERM},
        {"fsync", EIO},      {"close", EIO},    {"rename", EXDEV},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.op + " " + std::strerror(fault.err));
        TempDir dir;
        const std::string old = fileOf(withLine(defaultLines(), 27, "OLD"));
        TempDir::write(dir.file("VX.CFG"), old);
        TestProgram t;
        load(t);
        t.program.settings.borderColor = 1;
        FailingFiles files({fault});
        const ProgramExit e = stopOf([&] { save(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message.rfind("doduv: VX.CFG: ", 0), 0u) << e.message;
        EXPECT_TRUE(endsWith(e.message, ": " + std::string(std::strerror(fault.err)) + "; it is unchanged (error " +
                                            std::to_string(fault.err) + ")"))
            << e.message;
        EXPECT_EQ(e.message.find('\n'), std::string::npos);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), old);
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    }
}

TEST(ConfigFile, RealFailuresEndWithTheirErrno) {
    TempDir dir;
    TempDir::write(dir.file("plain"), "not a directory");
    TestProgram t;
    t.program.configPath = "plain/VX.CFG";
    ProgramExit e = stopOf([&] { save(t); });
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_EQ(e.message, "doduv: plain/VX.CFG: cannot look at it: " + errorTail(ENOTDIR));
    EXPECT_EQ(TempDir::read(dir.file("plain")), "not a directory");

    e = stopOf([&] { readWholeFile("plain/VX.CFG", systemFiles()); });
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_EQ(e.message, "doduv: plain/VX.CFG: cannot open it: " + errorTail(ENOTDIR));

    // A device is written to, not renamed over: the full device refuses the bytes.
    ASSERT_EQ(symlink("/dev/full", "VX.CFG"), 0);
    t.program.configPath = "VX.CFG";
    e = stopOf([&] { save(t); });
    EXPECT_EQ(e.code, ENOSPC);
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(namesIn(dir.path()), Names({"plain", "VX.CFG"}));
}

TEST(ConfigFile, FailedReadsEndWithTheirErrno) {
    for (const FailingFiles::Fault& fault : {FailingFiles::Fault{"open", EACCES}, {"read", EIO}, {"close", EIO}}) {
        SCOPED_TRACE(fault.op);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), newFileConfig());
        TestProgram t;
        FailingFiles files({fault});
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_TRUE(endsWith(e.message, errorTail(fault.err))) << e.message;
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
    }
}

TEST(ConfigFile, DirectoryRefusingNewFilesGetsTheFileRewrittenInPlace) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(defaultLines(), 4, "99999")) + "trailing bytes beyond line 86");
    const ino_t inode = inodeOf("VX.CFG");
    TestProgram t;
    load(t);
    FailingFiles files({{"mkstemp", EACCES}});
    save(t, files);
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), fileOf(withLine(withLine(defaultLines(), 4, "-31073"), 27, "<DIR>")));
    EXPECT_EQ(inodeOf("VX.CFG"), inode);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
}

TEST(ConfigFile, FailedInPlaceRewritesEndWithTheirErrnoAndTheOldFile) {
    const std::vector<std::vector<FailingFiles::Fault>> cases = {
        {{"mkstemp", EROFS}, {"open", EROFS}},  // neither a new file nor the old one can be written
        {{"mkstemp", EACCES}, {"write", EIO}},  // part-way: the old bytes are put back
        {{"mkstemp", EPERM}, {"fsync", EIO}},
    };
    for (const auto& faults : cases) {
        SCOPED_TRACE(faults[1].op);
        TempDir dir;
        const std::string old = fileOf(withLine(defaultLines(), 29, "OLD"));
        TempDir::write(dir.file("VX.CFG"), old);
        TestProgram t;
        load(t);
        t.program.settings.entry(2).ext = "NEW";
        FailingFiles files(faults);
        const ProgramExit e = stopOf([&] { save(t, files); });
        EXPECT_EQ(e.code, faults[1].err);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), old);
        EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));
    }
}

TEST(ConfigFile, NewFileNeverReplacesOneThatExists) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), "theirs");
    EXPECT_FALSE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), "theirs");
}

TEST(ConfigFile, FileAppearingBeforeTheCreationIsReadNotReplaced) {
    TempDir dir;
    const std::string theirs = fileOf(withLine(defaultLines(), 4, "4"));
    FailingFiles files;
    files.before = [&](const std::string& op) {
        if (op == "open" && !std::filesystem::exists("VX.CFG")) TempDir::write(dir.file("VX.CFG"), theirs);
    };
    TestProgram t;  // no keys: the notice's wait would fail the test
    load(t, files);
    EXPECT_EQ(t.program.settings.borderColor, 4);
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), theirs);
    EXPECT_EQ(t.terminal.reads, 0);
}

TEST(ConfigFile, DirectoryNamedLikeTheFileStopsInsteadOfLooping) {
    TempDir dir;
    mkdir(dir.file("VX.CFG").c_str(), 0755);
    TestProgram t;
    const ProgramExit e = stopOf([&] { load(t); });
    EXPECT_EQ(e.code, EEXIST);
    EXPECT_TRUE(endsWith(e.message, "(error " + std::to_string(EEXIST) + ")")) << e.message;
    EXPECT_EQ(t.terminal.reads, 0);
}

TEST(ConfigFile, FailedCreationLeavesNoFile) {
    for (const FailingFiles::Fault& fault :
         {FailingFiles::Fault{"open", EACCES}, {"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}}) {
        SCOPED_TRACE(fault.op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files({fault});
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot " +
                                 std::string(fault.op == "close"  ? "close"
                                             : fault.op == "open" ? "create"
                                                                  : "write") +
                                 " it: " + errorTail(fault.err));
        EXPECT_EQ(namesIn(dir.path()), Names{});
        EXPECT_EQ(t.terminal.reads, 0);
    }
}

TEST(ConfigFile, SignalHandlerRemovesOnlyAnUnfinishedFile) {
    TempDir dir;
    const std::string old = fileOf(withLine(defaultLines(), 27, "OLD"));
    TempDir::write(dir.file("VX.CFG"), old);
    TestProgram t;
    load(t);

    // As if a fatal signal came in while the copy was being synced.
    FailingFiles files;
    Names during;
    files.before = [&](const std::string& op) {
        if (op != "fsync") return;
        during = namesIn(dir.path());
        removeUnfinishedSave();
    };
    const ProgramExit e = stopOf([&] { save(t, files); });
    EXPECT_EQ(during.size(), 2u);
    EXPECT_EQ(e.code, ENOENT);  // the rename finds its copy gone
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), old);
    EXPECT_EQ(namesIn(dir.path()), Names({"VX.CFG"}));

    // A new file half written goes too; a finished one stays.
    unlink("VX.CFG");
    FailingFiles creating;
    creating.before = [&](const std::string& op) {
        if (op == "write") removeUnfinishedSave();
    };
    createNewFile("VX.CFG", newFileConfig(), creating);
    EXPECT_FALSE(std::filesystem::exists("VX.CFG"));
    ASSERT_TRUE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    removeUnfinishedSave();
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
}

}  // namespace
}  // namespace doduv::test
