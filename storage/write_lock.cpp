#include "storage/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/program_exit.h"
#include "storage/file_failure.h"

namespace doduv {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void pause(std::chrono::milliseconds how) {
    const timespec ts{0, long(std::chrono::nanoseconds(how).count())};
    nanosleep(&ts, nullptr);
}

}  // namespace

LockDeadline lockDeadline() { return std::chrono::steady_clock::now() + std::chrono::seconds(lockWaitSeconds); }

Lock lockExclusively(FileLayer& fs, int fd, LockDeadline until) {
    // Short pauses at first, where another save takes milliseconds; never a blocking wait,
    // which nothing but a signal could cut short.
    std::chrono::milliseconds step(1);
    for (;;) {
        if (fs.flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Lock::refused;
        if (std::chrono::steady_clock::now() >= until) return Lock::timedOut;
        pause(step);
        step = std::min(step * 2, std::chrono::milliseconds(50));
    }
}

std::string lockTimedOutReport() {
    return "cannot lock it: still locked by another writer after " + std::to_string(lockWaitSeconds) + " seconds";
}

DirectoryLock::DirectoryLock(FileLayer& fs, const std::string& dir) : fs_(fs) {
    fd_ = fs_.open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    timedOut_ = fd_ >= 0 && lockExclusively(fs_, fd_) == Lock::timedOut;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) fs_.close(fd_);
}

void WriteLock::take(const std::string& path) {
    const LockDeadline until = lockDeadline();
    const auto timedOut = [&] { failWithCode(lockTimedOut, path + ": " + lockTimedOutReport() + "; it is unchanged"); };
    for (bool first = true;; first = false) {
        struct stat named {};
        if (fd_ >= 0 && ::stat(path.c_str(), &named) == 0 && sameFile(named, st_)) return;
        // Renamed over again and again by a writer that takes no lock: the wait runs out too.
        if (!first && std::chrono::steady_clock::now() >= until) timedOut();
        release();
        // Opened for writing where it may be, so the save can write through this descriptor
        // and need no second one.
        writable_ = true;
        fd_ = fs_.open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            writable_ = false;
            fd_ = fs_.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        }
        if (fd_ < 0) fileFailure(errno, path, "cannot open it");
        if (fs_.fstat(fd_, &st_) < 0) fileFailure(errno, path, "cannot look at it");
        const Lock lock = lockExclusively(fs_, fd_, until);
        if (lock == Lock::timedOut) timedOut();
        locked_ = lock == Lock::taken;
        if (!locked_) return;
    }
}

bool WriteLock::onWritable(const struct stat& file) const { return fd_ >= 0 && writable_ && sameFile(file, st_); }

bool WriteLock::covers(const struct stat& file) const { return fd_ >= 0 && locked_ && sameFile(file, st_); }

void WriteLock::release() {
    if (fd_ >= 0) fs_.close(std::exchange(fd_, -1));
    locked_ = false;
}

}  // namespace doduv
