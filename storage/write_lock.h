// The lock every writer of a settings file holds from its last look at the file to the
// end of its rename or rewrite in place, so that saves at the same moment compose:
// flock(2), exclusive, on the file itself, or on its directory while the default file is
// put where no link can place it. The kernel drops it with the writer's last descriptor
// of the file, so a writer that dies leaves nothing stale behind.
#pragma once

#include <errno.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "storage/file_layer.h"

namespace doduv {

// How long a writer waits for another writer's lock before it gives up.
inline constexpr int lockWaitSeconds = 10;
// The code of that giving up: the errno flock(2) answers while the lock is held.
inline constexpr int lockTimedOut = EAGAIN;

using LockDeadline = std::chrono::steady_clock::time_point;
// lockWaitSeconds from now.
LockDeadline lockDeadline();

enum class Lock { taken, refused, timedOut };
// Locks the open file fd, trying again until the deadline. refused: the file system
// keeps no locks (ENOLCK on some network mounts, EOPNOTSUPP on some FUSE ones); the
// writer then goes on without, guarded only by its look at the file.
Lock lockExclusively(FileLayer& fs, int fd, LockDeadline until = lockDeadline());
// "cannot lock it: still locked by another writer after 10 seconds".
std::string lockTimedOutReport();

// A directory's lock, taken where it can be: the way in for creators of a new file there.
class DirectoryLock {
   public:
    DirectoryLock(FileLayer& fs, const std::string& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // Another creator held it for all of lockWaitSeconds.
    bool timedOut() const { return timedOut_; }

   private:
    FileLayer& fs_;
    int fd_ = -1;
    bool timedOut_ = false;
};

// The lock --set holds across its whole read, change and save.
class WriteLock {
   public:
    explicit WriteLock(FileLayer& fs) : fs_(fs) {}
    ~WriteLock() { release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Locks the file path names, links followed; when the path names another file once
    // the lock is had (a writer renamed its copy over the one waited on), that one, all
    // within one wait. Nothing to do while the lock held is on the file path names.
    // Stops the program when the file cannot be opened or the wait runs out.
    void take(const std::string& path);
    // The lock is on that file, open for writing: a save may write through fd().
    bool onWritable(const struct stat& file) const;
    // Held on that file: a save must not lock it again.
    bool covers(const struct stat& file) const;
    int fd() const { return fd_; }
    void release();

   private:
    FileLayer& fs_;
    int fd_ = -1;
    bool writable_ = false;
    bool locked_ = false;
    struct stat st_ {};
};

}  // namespace doduv
