// The system calls the settings file goes through, behind one interface so tests
// can make any single call fail with a chosen errno, and a lock's wait pass in no time.
// Each returns as the POSIX call does: -1 with errno set on failure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace doduv {

class FileLayer {
   public:
    virtual ~FileLayer() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    // A new file from pathTemplate (its last six characters XXXXXX, replaced), made with
    // O_EXCL and mode, less the umask or as the directory's default ACL gives it, as for any
    // new file; open for reading and writing, close-on-exec.
    virtual int mkstemp(char* pathTemplate, mode_t mode);
    virtual ssize_t read(int fd, void* buf, size_t count);
    virtual ssize_t write(int fd, const void* buf, size_t count);
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual int ftruncate(int fd, off_t length);
    virtual int fsync(int fd);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fstat(int fd, struct stat* st);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    // rename(2) that fails with EEXIST rather than replace a file (renameat2's RENAME_NOREPLACE).
    virtual int renameNoReplace(const char* from, const char* to);
    virtual int link(const char* from, const char* to);
    // flock(2): LOCK_EX, LOCK_NB, LOCK_UN.
    virtual int flock(int fd, int operation);
    // fcntl(2)'s record locks: F_OFD_SETLK, F_OFD_GETLK.
    virtual int fcntlLock(int fd, int command, struct flock* lock);
    // The pause between two tries for a lock; left: what a signal cut short.
    virtual int nanosleep(const struct timespec* how, struct timespec* left);
    virtual int unlink(const char* path);
    virtual int lstat(const char* path, struct stat* st);
    // statx(2): with AT_EMPTY_PATH and path "", of dirfd itself.
    virtual int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* out);
    virtual ssize_t readlink(const char* path, char* buf, size_t size);
    // Extended attributes, the POSIX ACL among them (system.posix_acl_access).
    virtual ssize_t flistxattr(int fd, char* list, size_t size);
    virtual ssize_t fgetxattr(int fd, const char* name, void* value, size_t size);
    virtual int fsetxattr(int fd, const char* name, const void* value, size_t size);
    virtual int fremovexattr(int fd, const char* name);
};

// The real calls.
FileLayer& systemFiles();

// What a file system without owners or permissions answers to fchown or fchmod.
bool refusedByTheFileSystem(int err);

}  // namespace doduv
