// The lock writers hold: a save waits for another writer's lock and then lands, or finds
// the file that writer renamed over the one it waited on and keeps its changes aside;
// --set's lock follows such a rename to the new file and reads what it locked; where
// the file system keeps no locks, writers go on without; the last fallback of the
// default file's creation waits for the directory's lock.
#include "storage/write_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/program_exit.h"
#include "settings/config_writer.h"
#include "storage/config_file.h"
#include "storage/create.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class WriteLocks : public StorageScratch {};

// Another writer's lock on a file or a directory, as another process would hold it.
class HeldLock {
   public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    }
    ~HeldLock() { release(); }
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

   private:
    int fd_;
};

int countOf(const std::vector<std::string>& calls, const char* op) {
    return int(std::count(calls.begin(), calls.end(), op));
}

// The other writer, while the lock is waited for, renames a new file holding bytes over
// VX.CFG, then lets go of the old one's lock.
void renameInAtTheSecondTry(FailingFiles& files, HeldLock& other, const std::string& bytes) {
    files.before = [&files, &other, bytes](const std::string& op) {
        if (op != "flock" || countOf(files.calls, "flock") != 2) return;
        TempDir::write("theirs", bytes);
        std::filesystem::rename("theirs", "VX.CFG");
        other.release();
    };
}

TEST_F(WriteLocks, SaveWaitsForAnotherWritersLockThenLands) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    HeldLock other("VX.CFG");
    FailingFiles files;
    files.before = [&](const std::string& op) {
        if (op == "flock" && countOf(files.calls, "flock") == 3) other.release();
    };
    save(t, files);
    EXPECT_EQ(countOf(files.calls, "flock"), 3);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

// The other writer renamed its copy over the file while this save waited on the old one.
TEST_F(WriteLocks, SaveThatWaitedOnAReplacedFileKeepsItsChangesAside) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    const std::string theirs = fileOf(withLine(defaultLines(), 10, "E"));
    HeldLock other("VX.CFG");
    FailingFiles files;
    renameInAtTheSecondTry(files, other, theirs);
    const ProgramExit e = stopOf([&] { save(t, files); });
    EXPECT_EQ(e.code, fileChangedSinceRead);
    EXPECT_EQ(e.message.rfind("doduv: VX.CFG: changed since it was read (replaced by another file)", 0), 0u)
        << e.message;
    expectRescue(e.message, "", savedFile);
    EXPECT_EQ(TempDir::read("VX.CFG"), theirs);
}

// --set's lock, taken after its first read: the file another writer renamed in while the
// lock was waited for is locked and read again, and the save writes through that lock.
TEST_F(WriteLocks, SetsLockFollowsARenameAndTheSaveWritesThroughIt) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    const std::string theirs = fileOf(withLine(defaultLines(), 10, "E"));
    HeldLock other("VX.CFG");
    FailingFiles files;
    renameInAtTheSecondTry(files, other, theirs);
    WriteLock lock(files);
    LoadedConfig loaded = loadConfigAt("VX.CFG", files, &lock);
    EXPECT_EQ(loaded.settings.sortKey, 'E');
    EXPECT_TRUE(lock.covers(statOf("VX.CFG")));
    const int opened = countOf(files.calls, "open"), locks = countOf(files.calls, "flock");
    loaded.settings.borderColor = 1;
    saveConfig(loaded.path, loaded.asRead, loaded.settings, files, &lock);
    EXPECT_EQ(countOf(files.calls, "open"), opened + 1) << "only the directory, for its sync";
    EXPECT_EQ(countOf(files.calls, "flock"), locks);
    EXPECT_EQ(TempDir::read("VX.CFG"),
              fileOf(withLine(withLine(withLine(defaultLines(), 4, "1"), 10, "E"), 27, "<DIR>")));
}

TEST_F(WriteLocks, WhereTheFileSystemKeepsNoLocksWritersGoOnWithout) {
    for (const int err : {ENOLCK, EOPNOTSUPP, ENOSYS, EBADF}) {
        SCOPED_TRACE(std::strerror(err));
        TempDir dir;
        TestProgram t;
        loadOldAndEdit(t);
        FailingFiles files({{"flock", err}});
        save(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);

        FailingFiles forSet({{"flock", err}});
        WriteLock lock(forSet);
        LoadedConfig loaded = loadConfigAt("VX.CFG", forSet, &lock);
        loaded.settings.sortKey = 'E';
        saveConfig(loaded.path, loaded.asRead, loaded.settings, forSet, &lock);
        EXPECT_EQ(TempDir::read("VX.CFG"),
                  fileOf(withLine(withLine(withLine(defaultLines(), 4, "1"), 10, "E"), 27, "<DIR>")));
        EXPECT_EQ(countOf(forSet.calls, "flock"), 2) << "the save tries its own lock once";
    }
}

// No link and no rename that refuses to replace: the look and the rename are made with
// the directory locked, after another creator's lock is let go.
TEST_F(WriteLocks, LastFallbackOfTheCreationWaitsForTheDirectorysLock) {
    TempDir dir;
    HeldLock other(dir.path());
    FailingFiles files({{"link", EPERM}, {"renameNoReplace", EINVAL}});
    files.before = [&](const std::string& op) {
        if (op == "flock" && countOf(files.calls, "flock") == 2) other.release();
    };
    ASSERT_TRUE(createNewFile("VX.CFG", newFileConfig(), files));
    EXPECT_EQ(countOf(files.calls, "flock"), 2);
    EXPECT_EQ(countOf(files.calls, "rename"), 1);
    EXPECT_EQ(TempDir::read("VX.CFG"), newFileConfig());
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

}  // namespace
}  // namespace doduv::test
