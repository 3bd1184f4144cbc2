#include "storage/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ending/program_exit.h"
#include "storage/file_failure.h"
#include "storage/planted_link.h"

namespace doduv {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What the pause slept: all of it, or what a signal left of it.
std::chrono::nanoseconds pause(FileLayer& fs, std::chrono::milliseconds how) {
    const timespec ts{0, long(std::chrono::nanoseconds(how).count())};
    timespec left{};
    if (fs.nanosleep(&ts, &left) == 0) return how;
    if (errno != EINTR) return {};
    return how - std::chrono::seconds(left.tv_sec) - std::chrono::nanoseconds(left.tv_nsec);
}

// What a file system that keeps no locks answers; any other error is a failure of the file.
bool keepsNoLocks(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL; }

struct flock rangeLock(short type, ByteRange range) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = range.start;
    l.l_len = range.length;
    return l;
}

// Tries until the deadline: short pauses at first, where another save takes milliseconds;
// never a blocking wait, which nothing but a signal could cut short. The pauses slept
// cannot outrun the clock, so the wait also ends once they add up to it: never sooner in
// use, but at once where the pauses are answered at once (the tests' tracer). A try a
// signal cut short (EINTR) pauses and counts against the wait as a refused one does.
LockTry waitForLock(FileLayer& fs, const std::function<int()>& tryOnce, LockDeadline until,
                    const LockWaitBegan& waitingBegan) {
    const auto left = until - std::chrono::steady_clock::now();
    std::chrono::nanoseconds slept{0};
    std::chrono::milliseconds step(1);
    for (bool told = false;;) {
        if (tryOnce() == 0) return {LockTry::taken};
        const int err = errno;
        if (keepsNoLocks(err)) return {LockTry::refused};
        // Held by another: EAGAIN, or EACCES as POSIX also allows for a record lock.
        const bool held = err == EWOULDBLOCK || err == EACCES;
        if (!held && err != EINTR) return {LockTry::failed, err};
        if (std::chrono::steady_clock::now() >= until || slept >= left)
            return held ? LockTry{LockTry::timedOut} : LockTry{LockTry::failed, err};
        if (held && !told && waitingBegan) {
            waitingBegan();
            told = true;
        }
        slept += pause(fs, step);
        step = std::min(step * 2, std::chrono::milliseconds(50));
    }
}

}  // namespace

LockDeadline lockDeadline() { return std::chrono::steady_clock::now() + std::chrono::seconds(lockWaitSeconds); }

LockTry lockRange(FileLayer& fs, int fd, ByteRange range, bool exclusive, LockDeadline until,
                  const LockWaitBegan& waitingBegan) {
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    LockTry got = waitForLock(
        fs,
        [&] {
            struct flock l = rangeLock(type, range);
            return fs.fcntlLock(fd, F_OFD_SETLK, &l);
        },
        until, waitingBegan);
    if (got.result == LockTry::timedOut) {
        struct flock l = rangeLock(type, range);
        got.byReader = fs.fcntlLock(fd, F_OFD_GETLK, &l) == 0 && l.l_type == F_RDLCK;
    }
    return got;
}

void unlockRange(FileLayer& fs, int fd, ByteRange range) {
    struct flock l = rangeLock(F_UNLCK, range);
    fs.fcntlLock(fd, F_OFD_SETLK, &l);
}

std::string lockTimedOutReport(bool byReader) {
    return std::string("cannot lock it: still locked by ") + (byReader ? "a reader" : "another writer") + " after " +
           std::to_string(lockWaitSeconds) + " seconds";
}

std::string readLockTimedOutReport() {
    return "cannot lock it for reading: still locked by a writer after " + std::to_string(lockWaitSeconds) + " seconds";
}

std::string directoryLockTimedOutReport() {
    return "its directory is still locked by another run creating the file after " + std::to_string(lockWaitSeconds) +
           " seconds";
}

DirectoryLock::DirectoryLock(FileLayer& fs, const std::string& dir) : fs_(fs) {
    fd_ = fs_.open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd_ < 0) return;
    const LockTry got = waitForLock(fs_, [&] { return fs_.flock(fd_, LOCK_EX | LOCK_NB); }, lockDeadline(), {});
    if (got.result == LockTry::timedOut) failure_ = lockTimedOut;
    if (got.result == LockTry::failed) failure_ = got.err;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) fs_.close(fd_);
}

void WriteLock::take(const std::string& path) {
    const LockDeadline until = lockDeadline();
    for (bool first = true;; first = false) {
        struct stat named {};
        const bool there = ::stat(path.c_str(), &named) == 0;
        if (locked_ && there && sameFile(named, st_)) return;
        // Renamed over again and again by a writer that takes no lock: the wait runs out too.
        if (!first && std::chrono::steady_clock::now() >= until)
            failWithCode(lockTimedOut, path + ": " + lockTimedOutReport() + "; it is unchanged");
        release();
        if (!there || !S_ISREG(named.st_mode) || plantedLinkOn(path, fs_)) return;
        // Opened for writing, which the lock needs, so the save can write through this
        // descriptor and need no second one.
        fd_ = fs_.open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd_ < 0) return;
        if (fs_.fstat(fd_, &st_) < 0) fileFailure(errno, path, "cannot look at it");
        if (!S_ISREG(st_.st_mode)) return release();
        const LockTry got = lockRange(fs_, fd_, writersRange, true, until);
        switch (got.result) {
            case LockTry::taken: locked_ = true; break;
            case LockTry::refused: return;
            case LockTry::timedOut:
                failWithCode(lockTimedOut, path + ": " + lockTimedOutReport(got.byReader) + "; it is unchanged");
            case LockTry::failed: fileFailure(got.err, path, "cannot lock it", "; it is unchanged");
        }
    }
}

bool WriteLock::onWritable(const struct stat& file) const { return fd_ >= 0 && sameFile(file, st_); }

bool WriteLock::covers(const struct stat& file) const { return locked_ && sameFile(file, st_); }

void WriteLock::release() {
    if (fd_ >= 0) fs_.close(std::exchange(fd_, -1));
    locked_ = false;
}

}  // namespace doduv
