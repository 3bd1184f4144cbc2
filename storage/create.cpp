// The temporary file of a creation is recorded for the signal handler from the moment
// it exists until it is linked into place or removed, so a killed run leaves neither a
// half-written VX.CFG nor the temporary file (SIGKILL aside, which leaves the latter).
#include "storage/create.h"

#include <errno.h>

#include "storage/open_file.h"
#include "storage/save_in_progress.h"

namespace doduv {

namespace {

// A link is how a file appears without replacing one; where the file system has no
// hard links, a rename that refuses to replace does the same. Where it has neither
// (FAT through FUSE), a plain rename once the name is seen free is the nearest.
int linkIntoPlace(const std::string& from, const std::string& to, FileLayer& fs) {
    if (fs.link(from.c_str(), to.c_str()) == 0) {
        fs.unlink(from.c_str());
        return 0;
    }
    if (!refusedByTheFileSystem(errno)) return -1;
    if (fs.renameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EINVAL && !refusedByTheFileSystem(errno)) return -1;
    struct stat st {};
    if (fs.lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return errno == ENOENT ? fs.rename(from.c_str(), to.c_str()) : -1;
}

}  // namespace

bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs) {
    const std::string dir = directoryPart(path);
    std::string temporary = dir + temporaryName;
    int fd;
    int err;
    {
        FatalSignalsHeld held;
        fd = fs.mkstemp(temporary.data());
        err = errno;
        if (fd >= 0 && !recordUnfinishedSave(temporary)) {
            fs.close(fd);
            fs.unlink(temporary.c_str());
            fd = -1;
            err = ENAMETOOLONG;
        }
    }
    if (fd < 0) fileFailure(err, path, "cannot create it");
    OpenFile file(fs, fd);
    auto abandon = [&](int why, const char* what) {
        file.close();
        {
            FatalSignalsHeld held;
            fs.unlink(temporary.c_str());
            forgetUnfinishedSave();
        }
        fileFailure(why, path, what);
    };
    // The temporary file is private; the settings file gets what any new file would.
    if (fs.fchmod(fd, newFileMode & ~currentUmask()) < 0 && !refusedByTheFileSystem(errno))
        abandon(errno, "cannot create it");
    if (!writeFully(fs, fd, bytes) || fs.fsync(fd) < 0) abandon(errno, "cannot write it");
    if (file.close() < 0) abandon(errno, "cannot close it");
    int placed;
    {
        FatalSignalsHeld held;
        placed = linkIntoPlace(temporary, path, fs);
        err = errno;
        if (placed < 0) fs.unlink(temporary.c_str());
        forgetUnfinishedSave();
    }
    if (placed < 0) {
        if (err == EEXIST) return false;
        fileFailure(err, path, "cannot create it");
    }
    syncDirectory(dir, fs);
    return true;
}

}  // namespace doduv
