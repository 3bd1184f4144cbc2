/*
 * Passes bytes and failures between an open file and its callers. The read and write loops return
 * false with errno still set, which fileFailure can turn into the report that ends the program.
 * directoryPart gives the form of directory that syncDirectory takes, where empty means the
 * current one.
 */
#include "storage/open_file.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>
#include <utility>

#include "base/program_exit.h"

namespace doduv {

bool writeFully(FileLayer& fs, int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A return of 0 sets no errno, so one is supplied; retrying could loop for ever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool readUpTo(FileLayer& fs, int fd, size_t limit, std::string& out) {
    char buf[16384];
    while (out.size() <= limit) {
        const ssize_t n = fs.read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    return true;
}

std::string directoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The slash stays, so a file name can be appended directly: "/a/VX.CFG" gives "/a/", and
    // "/VX.CFG" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void syncDirectory(const std::string& dir, FileLayer& fs) {
    const int fd = fs.open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.fsync(fd);
    fs.close(fd);
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return S_ISREG(mode) ? "a regular file" : "not a regular file";
}

bool refusedByTheFileSystem(int err) { return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

mode_t currentUmask() {
    // umask tells the old mask only while setting a new one, and the mask belongs to the whole
    // process, so the second call must put it back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

void fileFailure(int err, const std::string& path, const std::string& what, const std::string& note) {
    failWithCode(err, path + ": " + what + ": " + std::strerror(err) + note);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) fs_.close(fd_);
}

// A further call returns 0 without touching the old number, which may by then belong to another
// file.
int OpenFile::close() { return fd_ < 0 ? 0 : fs_.close(std::exchange(fd_, -1)); }

}  // namespace doduv
