/*
 * Moves bytes through a FileLayer descriptor in loops that outlast short transfers and
 * interrupting signals, and flushes directories. Failures come back as false, with errno left for
 * the caller to report.
 */
#include "storage/descriptor.h"

#include <errno.h>
#include <fcntl.h>

#include <utility>

namespace doduv {

bool writeFully(FileLayer& fs, int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        // A short write is normal: with 10 of 30 bytes taken, the next call starts at byte 10 and
        // offers 20.
        done += size_t(n);
    }
    return true;
}

bool readUpTo(FileLayer& fs, int fd, size_t limit, std::string& out) {
    char buf[16384];
    // Bytes already in out count towards limit, and the last read can pass it by up to 16384.
    while (out.size() <= limit) {
        const ssize_t n = fs.read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    return true;
}

bool syncDirectory(const std::string& dir, FileLayer& fs) {
    const int fd = fs.open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return errno == EACCES || errno == EPERM;
    const bool synced = fs.fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == ENOSYS;
    const int err = errno;
    fs.close(fd);  // after a sync, a failed close loses nothing
    errno = err;
    return synced;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) fs_.close(fd_);
}

// fd_ becomes -1 before the call, so even a failed close is not repeated by the destructor.
int OpenFile::close() { return fd_ < 0 ? 0 : fs_.close(std::exchange(fd_, -1)); }

}  // namespace doduv
