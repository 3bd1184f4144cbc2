// The locks on the file: a save waits for another writer's lock on the writers' range and
// then lands, saying once that it waits, or finds the file that writer renamed over the
// one it waited on and keeps its changes aside; --set's lock, taken before its read,
// follows such a rename to the new file; a reader waits for a rewrite in place to end and
// reads the file it left; a lock that outlasts the wait is told by its holder's kind;
// where the file system keeps no locks everyone goes on without, and any other error of
// a lock is a failure; the last fallback of the default file's creation waits for the
// directory's lock.
#include "storage/write_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/read.h"
#include "ending/program_exit.h"
#include "settings/config_writer.h"
#include "storage/create.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/held_lock.h"
#include "support/lock_pauses.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class WriteLocks : public StorageScratch {};

// The edited settings' file as the save writes it, with sortKey E.
const std::string savedSortKeyE = fileOf(withLine(withLine(withLine(defaultLines(), 4, "1"), 10, "E"), 27, "<DIR>"));

// The other writer, while the lock is waited for, renames a new file holding bytes over
// VX.CFG, then lets go of the old one's lock.
void renameInAtTheSecondTry(FailingFiles& files, HeldLock& other, const std::string& bytes) {
    files.before = [&files, &other, bytes](const std::string& op) {
        if (op != "fcntlLock" || files.count("fcntlLock") != 2) return;
        TempDir::write("theirs", bytes);
        std::filesystem::rename("theirs", "VX.CFG");
        other.release();
    };
}

TEST_F(WriteLocks, SaveWaitsForAnotherWritersLockThenLandsSayingSoOnce) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    HeldLock other("VX.CFG", writersRange);
    FailingFiles files;
    int told = 0;
    files.before = [&](const std::string& op) {
        if (op == "fcntlLock" && files.count("fcntlLock") == 3) {
            EXPECT_EQ(told, 1) << "the wait was not told as it began";
            other.release();
        }
    };
    saveConfig(t.file.configPath, t.file.asRead, t.program.settings, files, nullptr, [&] { ++told; });
    EXPECT_EQ(files.count("fcntlLock"), 3);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

// The other writer renamed its copy over the file while this save waited on the old one.
TEST_F(WriteLocks, SaveThatWaitedOnAReplacedFileKeepsItsChangesAside) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    const std::string theirs = fileOf(withLine(defaultLines(), 10, "E"));
    HeldLock other("VX.CFG", writersRange);
    FailingFiles files;
    renameInAtTheSecondTry(files, other, theirs);
    const ProgramExit e = stopOf([&] { save(t, files); });
    EXPECT_EQ(e.code, fileChangedSinceRead);
    EXPECT_EQ(e.message.rfind("doduv: VX.CFG: changed since it was read (replaced by another file)", 0), 0u)
        << e.message;
    expectRescue(e.message, "", savedFile);
    EXPECT_EQ(TempDir::read("VX.CFG"), theirs);
}

// --set's lock, taken before its read: the file another writer renamed in while the lock
// was waited for is locked and read, through the lock's own descriptor, and the save
// writes through it too.
TEST_F(WriteLocks, SetsLockFollowsARenameAndTheSaveWritesThroughIt) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    const std::string theirs = fileOf(withLine(defaultLines(), 10, "E"));
    HeldLock other("VX.CFG", writersRange);
    FailingFiles files;
    renameInAtTheSecondTry(files, other, theirs);
    WriteLock lock(files);
    LoadedConfig loaded = loadConfigAt("VX.CFG", files, &lock);
    EXPECT_EQ(loaded.settings.sortKey, 'E');
    EXPECT_TRUE(lock.covers(statOf("VX.CFG")));
    EXPECT_EQ(files.count("open"), 2) << "the file waited on, then the one renamed in";
    const int opened = files.count("open"), locks = files.count("fcntlLock");
    loaded.settings.borderColor = 1;
    saveConfig(loaded.path, loaded.asRead, loaded.settings, files, &lock);
    EXPECT_EQ(files.count("open"), opened + 1) << "only the directory, for its sync";
    EXPECT_EQ(files.count("fcntlLock"), locks);
    EXPECT_EQ(TempDir::read("VX.CFG"), savedSortKeyE);
}

// The other writer has written the first half of its new file in place when the read
// comes; it writes the rest and lets go at the read's second try.
TEST_F(WriteLocks, ReaderWaitsForARewriteInPlaceAndReadsTheFileItLeft) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    const std::string theirs = fileOf(withLine(withLine(defaultLines(), 10, "E"), 29, "THEIRS"));
    HeldLock other("VX.CFG", contentRange);
    const size_t half = theirs.size() / 2;
    ASSERT_EQ(pwrite(other.fd(), theirs.data(), half, 0), ssize_t(half));
    FailingFiles files;
    files.before = [&](const std::string& op) {
        if (op != "fcntlLock" || files.count("fcntlLock") != 2) return;
        ASSERT_EQ(pwrite(other.fd(), theirs.data() + half, theirs.size() - half, off_t(half)),
                  ssize_t(theirs.size() - half));
        ASSERT_EQ(ftruncate(other.fd(), off_t(theirs.size())), 0);
        other.release();
    };
    const ConfigRead read = readConfigFile("VX.CFG", files);
    EXPECT_EQ(files.count("fcntlLock"), 2);
    EXPECT_EQ(read.settings.sortKey, 'E');
    EXPECT_EQ(read.settings.extColors[1].ext, "THEIR");
    EXPECT_EQ(read.asRead.size, off_t(theirs.size()));
}

// The holder's kind, as the report gives it: a writer's lock, or a reader's over the
// writers' range (any user who may read the file can take one).
TEST_F(WriteLocks, ALockThatOutlastsTheWaitIsToldByItsHoldersKind) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    for (const short type : {short(F_WRLCK), short(F_RDLCK)}) {
        SCOPED_TRACE(type == F_RDLCK ? "a reader's" : "a writer's");
        HeldLock other("VX.CFG", writersRange, type);
        const int fd = open("VX.CFG", O_RDWR | O_CLOEXEC);
        int told = 0;
        const LockTry got =
            lockRange(systemFiles(), fd, writersRange, true,
                      std::chrono::steady_clock::now() + std::chrono::milliseconds(30), [&] { ++told; });
        close(fd);
        EXPECT_EQ(got.result, LockTry::timedOut);
        EXPECT_EQ(got.byReader, type == F_RDLCK);
        EXPECT_EQ(told, 1);
    }
    EXPECT_EQ(lockTimedOutReport(true), "cannot lock it: still locked by a reader after 10 seconds");
    EXPECT_EQ(lockTimedOutReport(), "cannot lock it: still locked by another writer after 10 seconds");
}

// Every try refused with err, for as many tries as any wait makes.
std::vector<FailingFiles::Fault> everyTry(const std::string& op, int err) {
    std::vector<FailingFiles::Fault> faults;
    for (int nth = 1; nth <= 1000; ++nth) faults.push_back({op, err, nth});
    return faults;
}

TEST_F(WriteLocks, WhereTheFileSystemKeepsNoLocksEveryoneGoesOnWithout) {
    for (const int err : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(std::strerror(err)) + (inPlace ? ", in place" : ", by copy"));
            TempDir dir;
            TestProgram t;
            FailingFiles files(everyTry("fcntlLock", err));
            TempDir::write("VX.CFG", oldFile);
            if (inPlace) std::filesystem::create_hard_link("VX.CFG", "other");
            load(t, files);
            t.program.settings.borderColor = 1;
            save(t, files);
            EXPECT_EQ(TempDir::read("VX.CFG"), savedFile);

            FailingFiles forSet(everyTry("fcntlLock", err));
            WriteLock lock(forSet);
            LoadedConfig loaded = loadConfigAt("VX.CFG", forSet, &lock);
            loaded.settings.sortKey = 'E';
            saveConfig(loaded.path, loaded.asRead, loaded.settings, forSet, &lock);
            EXPECT_EQ(TempDir::read("VX.CFG"), savedSortKeyE);
            // --set's lock, its read's and the read's letting go, then the save's own writers'
            // lock (none was held) and, in place, the rewrite's.
            EXPECT_EQ(forSet.count("fcntlLock"), inPlace ? 5 : 4);
        }
    }
}

// EIO, EBADF, ENOSYS: the lock failed, the file system did not say it keeps none. Each
// stops with its errno: the read, --set's lock, the save's two locks (the user's version
// in a rescue copy).
TEST_F(WriteLocks, AnyOtherErrorOfALockIsAFailureOfTheFile) {
    for (const int err : {EIO, EBADF, ENOSYS}) {
        SCOPED_TRACE(std::strerror(err));
        TempDir dir;
        TempDir::write("VX.CFG", oldFile);
        FailingFiles reading({{"fcntlLock", err}});
        ProgramExit e = stopOf([&] { readConfigFile("VX.CFG", reading); });
        EXPECT_EQ(e.code, err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot lock it for reading: " + errorTail(err));

        FailingFiles forSet({{"fcntlLock", err}});
        WriteLock lock(forSet);
        e = stopOf([&] { loadConfigAt("VX.CFG", forSet, &lock); });
        EXPECT_EQ(e.code, err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot lock it: " + std::string(std::strerror(err)) +
                                 "; it is unchanged (error " + std::to_string(err) + ")");

        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(inPlace ? "in place" : "by copy");
            TestProgram t;
            TempDir::write("VX.CFG", oldFile);
            std::filesystem::remove("other");
            if (inPlace) std::filesystem::create_hard_link("VX.CFG", "other");
            load(t);
            t.program.settings.borderColor = 1;
            // The save's first lock is the writers' range; in place, the second the content's.
            FailingFiles saving({{"fcntlLock", err, inPlace ? 2 : 1}});
            e = stopOf([&] { save(t, saving); });
            EXPECT_EQ(e.code, err);
            EXPECT_EQ(e.message.rfind("doduv: VX.CFG: cannot lock it: " + std::string(std::strerror(err)) +
                                          "; it is unchanged; your changes are in ",
                                      0),
                      0u)
                << e.message;
            expectRescue(e.message, "", savedFile);
            EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
            for (const std::string& name : unsavedCopiesIn(dir.path())) std::filesystem::remove(name);
        }
    }
}

// No link and no rename that refuses to replace: the look and the rename are made with
// the directory locked, after another creator's lock is let go.
TEST_F(WriteLocks, LastFallbackOfTheCreationWaitsForTheDirectorysLock) {
    TempDir dir;
    HeldLock other(dir.path());
    FailingFiles files({{"link", EPERM}, {"renameNoReplace", EINVAL}});
    files.before = [&](const std::string& op) {
        if (op == "flock" && files.count("flock") == 2) other.release();
    };
    ASSERT_TRUE(createNewFile("VX.CFG", newFileConfig(), files));
    EXPECT_EQ(files.count("flock"), 2);
    EXPECT_EQ(files.count("rename"), 1);
    EXPECT_EQ(TempDir::read("VX.CFG"), newFileConfig());
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

// A directory lock that fails (EIO) is no licence to rename unguarded: the creation fails.
TEST_F(WriteLocks, CreationWhoseDirectoryLockFailsCreatesNothing) {
    TempDir dir;
    FailingFiles files({{"link", EPERM}, {"renameNoReplace", EINVAL}, {"flock", EIO}});
    const ProgramExit e = stopOf([&] { createNewFile("VX.CFG", newFileConfig(), files); });
    EXPECT_EQ(e.code, EIO);
    EXPECT_EQ(e.message, "doduv: VX.CFG: cannot create it: " + errorTail(EIO));
    EXPECT_EQ(files.count("rename"), 0);
    EXPECT_EQ(nameSet(dir.path()), Names({}));
}

// Pauses answered at once, each asked-for length recorded: a whole wait passes in no time,
// over when what the pauses slept adds up to it. cutShort: a signal ends each half way.
class InstantPauses : public FailingFiles {
   public:
    using FailingFiles::FailingFiles;
    Pauses pauses;
    bool cutShort = false;
    int nanosleep(const timespec* how, timespec* left) override {
        const std::chrono::nanoseconds asked =
            std::chrono::seconds(how->tv_sec) + std::chrono::nanoseconds(how->tv_nsec);
        pauses.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(asked));
        if (!cutShort) return 0;
        *left = {0, long(asked.count() / 2)};
        errno = EINTR;
        return -1;
    }
};

// A writer's lock on the writers' range or the content, a creator's on the directory, tries
// a signal cuts short (EINTR, as a lock on FUSE may answer) and pauses a signal cuts short:
// each wait pauses briefly and never not at all, for the whole wait, and ends after it.
TEST_F(WriteLocks, EveryWaitPausesShortlyButNeverNotAtAllForTheWholeWait) {
    TempDir dir;
    TempDir::write("VX.CFG", oldFile);
    const auto locking = [](FileLayer& files, ByteRange range, bool exclusive) {
        const int fd = open("VX.CFG", O_RDWR | O_CLOEXEC);
        const LockTry got = lockRange(files, fd, range, exclusive);
        close(fd);
        return got;
    };
    struct Case {
        const char* what;
        std::function<void(InstantPauses&)> wait;
        std::vector<FailingFiles::Fault> faults = {};
        bool cutShort = false;
    };
    const std::vector<Case> cases = {
        {"a save meeting another writer's lock",
         [&](InstantPauses& files) {
             HeldLock other("VX.CFG", writersRange);
             const LockTry got = locking(files, writersRange, true);
             EXPECT_EQ(got.result, LockTry::timedOut);
             EXPECT_FALSE(got.byReader);
         }},
        {"a reader meeting a rewrite in place",
         [&](InstantPauses& files) {
             HeldLock other("VX.CFG", contentRange);
             EXPECT_EQ(locking(files, contentRange, false).result, LockTry::timedOut);
         }},
        {"a creator meeting another's lock on the directory",
         [&](InstantPauses& files) {
             HeldLock other(dir.path());
             EXPECT_EQ(DirectoryLock(files, "").failure(), lockTimedOut);
         }},
        {"tries a signal cuts short",
         [&](InstantPauses& files) {
             const LockTry got = locking(files, writersRange, true);
             EXPECT_EQ(got.result, LockTry::failed);
             EXPECT_EQ(got.err, EINTR);
         },
         everyTry("fcntlLock", EINTR)},
        {"pauses a signal cuts short half way",
         [&](InstantPauses& files) {
             HeldLock other("VX.CFG", writersRange);
             EXPECT_EQ(locking(files, writersRange, true).result, LockTry::timedOut);
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstantPauses files(c.faults);
        files.cutShort = c.cutShort;
        c.wait(files);
        expectWholeLockWait(files.pauses, c.cutShort);
    }

    // Cut short once, with no one holding the lock: taken at the second try, after one pause,
    // and no wait for another program is told.
    InstantPauses once({{"fcntlLock", EINTR}});
    int told = 0;
    const int fd = open("VX.CFG", O_RDWR | O_CLOEXEC);
    EXPECT_EQ(lockRange(once, fd, writersRange, true, lockDeadline(), [&] { ++told; }).result, LockTry::taken);
    close(fd);
    EXPECT_EQ(once.pauses, Pauses{std::chrono::milliseconds(1)});
    EXPECT_EQ(told, 0);
}

// Another run holds the directory's lock for longer than the wait, with the empty stand-in
// of its new file in place: the editor's load and --set's stop with exit 11 and read nothing;
// a creation there, without links or a rename that refuses to replace, stops the same way
// and makes nothing.
TEST_F(WriteLocks, DirectoryLockedLongerThanTheWaitStopsReadersAndCreatorsWithElevenTheFileUntouched) {
    TempDir dir;
    HeldLock other(dir.path());
    TempDir::write("VX.CFG", "");
    const std::string reading =
        "doduv: VX.CFG: cannot read it: its directory is still locked by another run creating "
        "the file after 10 seconds (error 11)";
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "--set's load" : "the editor's load");
        InstantPauses files;
        WriteLock lock(files);
        const ProgramExit e = stopOf([&] { loadConfig(files, set ? &lock : nullptr); });
        EXPECT_EQ(e.code, lockTimedOut);
        EXPECT_EQ(e.message, reading);
        expectWholeLockWait(files.pauses);
        EXPECT_EQ(TempDir::read("VX.CFG"), "");
    }

    std::filesystem::remove("VX.CFG");
    InstantPauses files({{"link", EPERM}, {"renameNoReplace", EINVAL}});
    const ProgramExit e = stopOf([&] { loadConfig(files); });
    EXPECT_EQ(e.code, lockTimedOut);
    EXPECT_EQ(e.message,
              "doduv: VX.CFG: cannot create it: its directory is still locked by another run creating "
              "the file after 10 seconds (error 11)");
    EXPECT_EQ(nameSet(dir.path()), Names({}));
}

}  // namespace
}  // namespace doduv::test
