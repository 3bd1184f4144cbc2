// What opening the file for writing would meet, asked of the kernel with faccessat for the
// effective user (so root's override counts, and the links are followed as the save
// follows them), and the append-only flag, which faccessat does not see but an open for
// writing without O_APPEND meets.
#include "storage/unwritable.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace doduv {

namespace {

bool appendOnly(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    int flags = 0;
    const bool marked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    close(fd);
    return marked;
}

// What faccessat's refusal of these rights says; no when it grants them.
Unwritable accessFor(const std::string& path, int rights) {
    if (faccessat(AT_FDCWD, path.c_str(), rights, AT_EACCESS) == 0) return Unwritable::no;
    switch (errno) {
        case EACCES: return Unwritable::permission;
        case EROFS: return Unwritable::readOnlyFileSystem;
        case EPERM: return Unwritable::notPermitted;
        default: return Unwritable::no;
    }
}

}  // namespace

Unwritable whyUnwritable(const std::string& path) {
    const Unwritable why = accessFor(path, W_OK);
    if (why != Unwritable::no) return why;
    return appendOnly(path) ? Unwritable::notPermitted : Unwritable::no;
}

// An append-only directory still takes new names.
Unwritable whyNoNewFileIn(const std::string& directory) { return accessFor(directory, W_OK | X_OK); }

int errnoOf(Unwritable why) {
    switch (why) {
        case Unwritable::no: return 0;
        case Unwritable::permission: return EACCES;
        case Unwritable::readOnlyFileSystem: return EROFS;
        case Unwritable::notPermitted: return EPERM;
    }
    return 0;
}

}  // namespace doduv
