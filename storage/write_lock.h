// The locks on a settings file: open-file-description locks (fcntl F_OFD_SETLK) in two
// disjoint byte ranges. Writers hold the writers' range exclusively from their last look at
// the file (--set: from before its read) to the end of their rename or rewrite in place,
// so that saves at the same moment compose; a write lock needs a descriptor open for
// writing, so no user who may only read the file can take it. Readers hold the content
// range shared for the length of their read, and a rewrite in place holds it exclusively,
// so that a read meets the file whole. The kernel drops a lock with its descriptor, so a
// process that dies leaves nothing stale behind. The default file's creation, where links
// cannot place it, locks its directory with flock(2), the one lock a directory takes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "ending/exit_codes.h"
#include "storage/file_layer.h"

namespace doduv {

struct ByteRange {
    off_t start, length;
};
static_assert(sizeof(off_t) == 8, "the writers' range lies beyond 32-bit offsets: build with _FILE_OFFSET_BITS=64");
// One byte far beyond any settings file, and every byte before it.
inline constexpr ByteRange writersRange{off_t(1) << 62, 1};
inline constexpr ByteRange contentRange{0, off_t(1) << 62};

// How long a writer or a reader waits for another's lock before it gives up, with lockTimedOut.
inline constexpr int lockWaitSeconds = 10;

using LockDeadline = std::chrono::steady_clock::time_point;
// lockWaitSeconds from now.
LockDeadline lockDeadline();
// Called once, when a lock is found held and the wait for it begins.
using LockWaitBegan = std::function<void()>;

// refused: the file system keeps no locks (ENOLCK on some network mounts, EOPNOTSUPP on
// some FUSE ones, EINVAL where open-file-description locks are unknown); the caller then
// goes on without, as before there were locks. failed: any other error, in err.
struct LockTry {
    enum Result { taken, refused, timedOut, failed } result;
    int err = 0;
    bool byReader = false;  // timedOut: the lock last seen in the way was a reader's
};

// Locks the range of the open file fd, shared or exclusive, trying again until the deadline.
LockTry lockRange(FileLayer& fs, int fd, ByteRange range, bool exclusive, LockDeadline until = lockDeadline(),
                  const LockWaitBegan& waitingBegan = {});
// Lets go of the range; the descriptor stays open.
void unlockRange(FileLayer& fs, int fd, ByteRange range);
// "cannot lock it: still locked by another writer after 10 seconds", or by a reader.
std::string lockTimedOutReport(bool byReader = false);
// A reader's: "cannot lock it for reading: still locked by a writer after 10 seconds".
std::string readLockTimedOutReport();
// A new file's, for its creator and its readers: "its directory is still locked by another
// run creating the file after 10 seconds".
std::string directoryLockTimedOutReport();

// A directory's lock, taken where it can be: the way in for creators of a new file there.
class DirectoryLock {
   public:
    DirectoryLock(FileLayer& fs, const std::string& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // 0 when it is held or the file system keeps no locks; lockTimedOut when another creator
    // held it for all of lockWaitSeconds; else the errno of the failed lock.
    int failure() const { return failure_; }

   private:
    FileLayer& fs_;
    int fd_ = -1;
    int failure_ = 0;
};

// The writers' lock --set holds across its whole read, change and save.
class WriteLock {
   public:
    explicit WriteLock(FileLayer& fs) : fs_(fs) {}
    ~WriteLock() { release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Locks the file path names, links followed; when the path names another file once
    // the lock is had (a writer renamed its copy over the one waited on), that one, all
    // within one wait. Nothing to do while the lock held is on the file path names. Goes
    // on without a lock where none can be had here: the file cannot be opened for writing
    // (a save would fail as it does without the lock), the file system keeps none, or the
    // path names what the read refuses (a planted link, no regular file), which the read
    // then reports. Stops the program when the wait runs out or the lock fails.
    void take(const std::string& path);
    // The file is open for writing here: a save may write through fd().
    bool onWritable(const struct stat& file) const;
    // Held on that file: a save must not lock it again.
    bool covers(const struct stat& file) const;
    // The file take() opened for writing, which the read goes through too; -1 when none.
    int fd() const { return fd_; }
    void release();

   private:
    FileLayer& fs_;
    int fd_ = -1;
    bool locked_ = false;
    struct stat st_ {};
};

}  // namespace doduv
