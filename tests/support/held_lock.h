// Another process's lock, as it would hold it, for the in-process tests of a wait: a range
// of a file on a descriptor of its own (open for writing where the lock is exclusive), or
// flock(2) on a directory. The lock goes when it is released or goes out of scope.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "storage/write_lock.h"

namespace doduv::test {

class HeldLock {
   public:
    HeldLock(const std::string& path, ByteRange range, short type = F_WRLCK)
        : fd_(open(path.c_str(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC)) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = range.start;
        l.l_len = range.length;
        held_ = fcntl(fd_, F_OFD_SETLK, &l) == 0;
        EXPECT_TRUE(held_) << std::strerror(errno);
    }
    explicit HeldLock(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_CLOEXEC)) {
        held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
        EXPECT_TRUE(held_) << std::strerror(errno);
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    int fd() const { return fd_; }
    // Whether the lock was taken: a test whose precondition it is stops at once without it.
    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

   private:
    int fd_;
    bool held_ = false;
};

}  // namespace doduv::test
