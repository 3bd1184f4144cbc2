// A save writes ".NAME.XXXXXX" in the file's own directory, so the final rename
// stays on one file system and is atomic. The name is recorded for the signal
// handler from the moment the file exists until it is renamed or removed.
#include "settings/safe_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstring>

#include "screen/console.h"
#include "screen/program_exit.h"
#include "settings/save_in_progress.h"

namespace doduv {

namespace {

constexpr int maxLinkHops = 40;
constexpr mode_t newFileMode = 0666;  // less the umask, as any program's new file
constexpr mode_t permissionBits = 07777;

constexpr const char* unchanged = "; it is unchanged";

[[noreturn]] void fileFailure(int err, const std::string& path, const std::string& what, const char* note = "") {
    failWithCode(err, path + ": " + what + ": " + std::strerror(err) + note);
}

// Every byte, or false with errno set: a write that makes no progress counts as a full disk.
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
        done += size_t(n);
    }
    return true;
}

bool readAll(FileLayer& fs, int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = fs.read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, size_t(n));
    }
}

std::string directoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a save must replace: path itself, or the end of its chain of links.
std::string resolveLinks(const std::string& path, FileLayer& fs) {
    std::string current = path;
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        struct stat st {};
        if (fs.lstat(current.c_str(), &st) < 0) {
            // A dangling link's target is created where it points.
            if (errno == ENOENT) return current;
            fileFailure(errno, path, "cannot look at it");
        }
        if (!S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = fs.readlink(current.c_str(), target, sizeof target);
        if (n < 0) fileFailure(errno, path, "cannot read the link");
        if (size_t(n) >= sizeof target) fileFailure(ENAMETOOLONG, path, "cannot read the link");
        const std::string link(target, size_t(n));
        current = link.front() == '/' ? link : directoryPart(current) + link;
    }
    fileFailure(ELOOP, path, "cannot follow the link");
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Best effort: put the old bytes back after an in-place write failed part-way.
void putBack(FileLayer& fs, int fd, const std::string& old) {
    if (fs.lseek(fd, 0, SEEK_SET) == 0 && writeFully(fs, fd, old)) {
        fs.ftruncate(fd, off_t(old.size()));
        fs.fsync(fd);
    }
}

// The fallback for a directory that refuses new files. False when the file cannot be opened for writing.
bool rewriteInPlace(const std::string& path, const std::string& target, std::string_view bytes, FileLayer& fs) {
    const int fd = fs.open(target.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    std::string old;
    if (!readAll(fs, fd, old)) {
        const int err = errno;
        fs.close(fd);
        fileFailure(err, path, "cannot read it before rewriting it", unchanged);
    }
    if (fs.lseek(fd, 0, SEEK_SET) != 0 || !writeFully(fs, fd, bytes) || fs.ftruncate(fd, off_t(bytes.size())) < 0 ||
        fs.fsync(fd) < 0) {
        const int err = errno;
        putBack(fs, fd, old);
        fs.close(fd);
        fileFailure(err, path, "cannot rewrite it in place");
    }
    if (fs.close(fd) < 0) fileFailure(errno, path, "cannot close it");
    return true;
}

void writeToSpecialFile(const std::string& path, const std::string& target, std::string_view bytes, FileLayer& fs) {
    const int fd = fs.open(target.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) fileFailure(errno, path, "cannot open it for writing");
    if (!writeFully(fs, fd, bytes)) {
        const int err = errno;
        fs.close(fd);
        fileFailure(err, path, "cannot write it");
    }
    if (fs.close(fd) < 0) fileFailure(errno, path, "cannot close it");
}

// Makes the rename itself durable. The new bytes are in place by now, so a failure here changes nothing.
void syncDirectory(const std::string& dir, FileLayer& fs) {
    const int fd = fs.open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.fsync(fd);
    fs.close(fd);
}

// Removes the unfinished copy, then stops with err.
[[noreturn]] void abandonCopy(int err, const std::string& path, const std::string& copy, const std::string& what,
                              FileLayer& fs) {
    {
        FatalSignalsHeld held;
        fs.unlink(copy.c_str());
        forgetUnfinishedSave();
    }
    fileFailure(err, path, what, unchanged);
}

}  // namespace

std::string readWholeFile(const std::string& path, FileLayer& fs) {
    const int fd = fs.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) fileFailure(errno, path, "cannot open it");
    std::string bytes;
    if (!readAll(fs, fd, bytes)) {
        const int err = errno;
        fs.close(fd);
        fileFailure(err, path, "cannot read it");
    }
    if (fs.close(fd) < 0) fileFailure(errno, path, "cannot close it");
    return bytes;
}

bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs) {
    int fd;
    {
        FatalSignalsHeld held;
        fd = fs.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (fd >= 0) recordUnfinishedSave(path);
    }
    if (fd < 0) {
        if (errno == EEXIST) return false;
        fileFailure(errno, path, "cannot create it");
    }
    auto abandon = [&](int err, const char* what) {
        FatalSignalsHeld held;
        fs.unlink(path.c_str());
        forgetUnfinishedSave();
        fileFailure(err, path, what);
    };
    if (!writeFully(fs, fd, bytes) || fs.fsync(fd) < 0) {
        const int err = errno;
        fs.close(fd);
        abandon(err, "cannot write it");
    }
    if (fs.close(fd) < 0) abandon(errno, "cannot close it");
    FatalSignalsHeld held;
    forgetUnfinishedSave();
    return true;
}

void replaceFile(const std::string& path, std::string_view bytes, FileLayer& fs) {
    const std::string target = resolveLinks(path, fs);
    mode_t mode = newFileMode & ~currentUmask();
    struct stat st {};
    if (fs.stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fileFailure(EISDIR, path, "cannot save over it");
        // A device or a pipe is written to, never renamed over.
        if (!S_ISREG(st.st_mode)) return writeToSpecialFile(path, target, bytes, fs);
        mode = st.st_mode & permissionBits;
    } else if (errno != ENOENT) {
        fileFailure(errno, path, "cannot look at it");
    }

    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string copy = directoryPart(target) + "." + base + ".XXXXXX";
    int fd;
    int createError = 0;
    {
        FatalSignalsHeld held;
        fd = fs.mkstemp(copy.data());
        createError = errno;
        if (fd >= 0 && !recordUnfinishedSave(copy)) {
            fs.close(fd);
            fs.unlink(copy.c_str());
            fd = -1;
            createError = ENAMETOOLONG;
        }
    }
    if (fd < 0) {
        if ((createError == EACCES || createError == EPERM || createError == EROFS) &&
            rewriteInPlace(path, target, bytes, fs))
            return;
        fileFailure(createError, path, "cannot create a new copy beside it", unchanged);
    }

    auto failOpen = [&](const char* what) {
        const int err = errno;
        fs.close(fd);
        abandonCopy(err, path, copy, what, fs);
    };
    if (!writeFully(fs, fd, bytes)) failOpen("cannot write the new copy");
    if (fs.fchmod(fd, mode) < 0) failOpen("cannot give the new copy its permissions");
    if (fs.fsync(fd) < 0) failOpen("cannot flush the new copy to disk");
    if (fs.close(fd) < 0) abandonCopy(errno, path, copy, "cannot close the new copy", fs);
    {
        FatalSignalsHeld held;
        if (fs.rename(copy.c_str(), target.c_str()) < 0) {
            const int err = errno;
            fs.unlink(copy.c_str());
            forgetUnfinishedSave();
            fileFailure(err, path, "cannot put the new copy in its place", unchanged);
        }
        forgetUnfinishedSave();
    }
    syncDirectory(directoryPart(target), fs);
}

}  // namespace doduv
