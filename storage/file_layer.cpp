// The real system calls behind FileLayer.
#include "storage/file_layer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

namespace doduv {

int FileLayer::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileLayer::mkstemp(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
ssize_t FileLayer::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileLayer::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
off_t FileLayer::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileLayer::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileLayer::fsync(int fd) { return ::fsync(fd); }
int FileLayer::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileLayer::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileLayer::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileLayer::close(int fd) { return ::close(fd); }
int FileLayer::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileLayer::renameNoReplace(const char* from, const char* to) {
#if DODUV_HAVE_RENAMEAT2
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    // A C library without renameat2 answers as a kernel without it would.
    (void)from, (void)to;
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
ssize_t FileLayer::readlink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
ssize_t FileLayer::flistxattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t FileLayer::fgetxattr(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int FileLayer::fsetxattr(int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
}
int FileLayer::fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }

bool refusedByTheFileSystem(int err) { return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

FileLayer& systemFiles() {
    static FileLayer real;
    return real;
}

}  // namespace doduv
