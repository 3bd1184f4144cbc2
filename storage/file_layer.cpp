// The real system calls behind FileLayer.
#include "storage/file_layer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace doduv {

namespace {

// Enough to make a name no one guesses; where getrandom is refused, the clock and a count.
// Async-signal-safe, as mkstemp must be for the rescue copy a signal writes.
uint64_t randomBits() {
    uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail rather than wait while the kernel's pool is not ready yet;
    // a failed or short answer goes on to the clock.
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == ssize_t(sizeof bits)) return bits;
    static uint64_t count = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The process id tells apart processes that read the same time. The count does so for calls
    // within one process: the first adds 7919, the second 15838.
    return (uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ uint64_t(getpid()) << 16) + ++count * 7919;
}

}  // namespace

int FileLayer::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileLayer::mkstemp(char* pathTemplate, mode_t mode) {
    // mkostemp's own way, but with the mode given: a file made 0600 and widened afterwards
    // would have the mask of a directory's default ACL set from 0600's group bits.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t length = std::strlen(pathTemplate);
    // The loop below overwrites these six characters in place, so they are checked once, before
    // the first try.
    if (length < 6 || std::strcmp(pathTemplate + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int tries = 0; tries < 100; ++tries) {
        uint64_t bits = randomBits();
        // Spells the number in base 62, lowest digit first; the -1 leaves out the terminating NUL
        // of letters. With bits at 63 the digits are 1, 1, 0, 0, 0, 0, which gives "bbaaaa".
        for (char* x = pathTemplate + length - 6; *x; ++x, bits /= sizeof letters - 1)
            *x = letters[bits % (sizeof letters - 1)];
        const int fd = ::open(pathTemplate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name already taken or an interrupted open is worth another name. Other errors go
        // straight back with errno as open set it, and after 100 tries the last EEXIST or EINTR
        // stands.
        if (fd >= 0 || (errno != EEXIST && errno != EINTR)) return fd;
    }
    return -1;
}
ssize_t FileLayer::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileLayer::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
off_t FileLayer::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileLayer::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileLayer::fsync(int fd) { return ::fsync(fd); }
int FileLayer::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileLayer::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileLayer::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
// Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit a
// number already given to another file.
int FileLayer::close(int fd) { return ::close(fd); }
int FileLayer::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileLayer::renameNoReplace(const char* from, const char* to) {
#if DODUV_HAVE_RENAMEAT2
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    // A C library without renameat2 answers as a kernel without it would.
    (void)from, (void)to;
    // refusedByTheFileSystem accepts ENOSYS, so placeWithoutReplacing moves on to its exclusive
    // create instead of failing.
    errno = ENOSYS;
    return -1;
#endif
}
int FileLayer::link(const char* from, const char* to) { return ::link(from, to); }
int FileLayer::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileLayer::fcntlLock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int FileLayer::nanosleep(const struct timespec* how, struct timespec* left) { return ::nanosleep(how, left); }
int FileLayer::unlink(const char* path) { return ::unlink(path); }
int FileLayer::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileLayer::statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* out) {
    return ::statx(dirfd, path, flags, mask, out);
}
ssize_t FileLayer::readlink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
// A size of 0 asks only how many bytes the answer needs, which is how readSized chooses its
// buffer; the same holds for fgetxattr.
ssize_t FileLayer::flistxattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t FileLayer::fgetxattr(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int FileLayer::fsetxattr(int fd, const char* name, const void* value, size_t size) {
    // Flags of 0 create the attribute or replace its value, so giveExtendedAttributes need not
    // tell the two cases apart.
    return ::fsetxattr(fd, name, value, size, 0);
}
int FileLayer::fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }

// EPERM is here because link answers with it where a file system has no hard links; a plain
// refusal of permission gives the same errno, so callers cannot tell them apart.
bool refusedByTheFileSystem(int err) { return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

FileLayer& systemFiles() {
    // Built on the first call and shared by every caller after it.
    static FileLayer real;
    return real;
}

}  // namespace doduv
