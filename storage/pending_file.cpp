#include "storage/pending_file.h"

#include <errno.h>
#include <fcntl.h>

#include <utility>

#include "ending/ending_signals.h"
#include "ending/unfinished_file.h"
#include "storage/descriptor.h"
#include "storage/path_search.h"
#include "storage/write_lock.h"

namespace doduv {

bool PendingFile::create(std::string pathTemplate, mode_t mode) {
    discard();
    path_ = std::move(pathTemplate);
    EndingSignalsHeld held;
    fd_ = fs_.mkstemp(path_.data(), mode);
    if (fd_ < 0) return false;
    if (!recordUnfinishedFile(path_)) {
        fs_.close(std::exchange(fd_, -1));
        fs_.unlink(path_.c_str());
        errno = ENAMETOOLONG;
        return false;
    }
    pending_ = true;
    return true;
}

bool PendingFile::write(std::string_view bytes) { return writeFully(fs_, fd_, bytes); }

bool PendingFile::sync() { return fs_.fsync(fd_) == 0; }

int PendingFile::close() { return fd_ < 0 ? 0 : fs_.close(std::exchange(fd_, -1)); }

template <typename Step>
bool PendingFile::finish(Step place) {
    if (!pending_) {
        errno = ENOENT;
        return false;
    }
    EndingSignalsHeld held;
    const bool placed = place() == 0;
    const int err = errno;
    if (!placed) fs_.unlink(path_.c_str());
    forgetUnfinishedFile();
    pending_ = false;
    errno = err;
    return placed;
}

bool PendingFile::renameOver(const std::string& target) {
    return finish([&] { return fs_.rename(path_.c_str(), target.c_str()); });
}

bool PendingFile::placeWithoutReplacing(const std::string& target) {
    if (!pending_) {
        errno = ENOENT;
        return false;
    }
    const char* from = path_.c_str();
    const char* to = target.c_str();
    {
        // A link is how a file appears without replacing one; where the file system has no
        // hard links, a rename that refuses to replace does the same.
        EndingSignalsHeld held;
        int placed = fs_.link(from, to);
        if (placed == 0) fs_.unlink(from);
        if (placed < 0 && refusedByTheFileSystem(errno)) {
            placed = fs_.renameNoReplace(from, to);
            if (placed < 0 && (errno == EINVAL || refusedByTheFileSystem(errno))) placed = 1;
        }
        if (placed <= 0) return finish([&] { return placed; });
    }
    // Neither (FAT through FUSE): the name is taken by an exclusive create, which every file
    // system has, and the file renamed over that empty stand-in of its own, so a file another
    // creator made first, whichever way, is never replaced. The directory stays locked while
    // the stand-in is empty: the creators placing this way and the readers that find an empty
    // file wait for it. The wait is outside the signals held.
    DirectoryLock locked(fs_, directoryPart(target));
    return finish([&] {
        if (locked.failure() != 0) {
            errno = locked.failure();
            return -1;
        }
        const int standIn = fs_.open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (standIn < 0) return -1;
        fs_.close(standIn);
        if (fs_.rename(from, to) == 0) return 0;
        const int err = errno;
        fs_.unlink(to);
        errno = err;
        return -1;
    });
}

void PendingFile::keep() {
    if (!pending_) return;
    EndingSignalsHeld held;
    forgetUnfinishedFile();
    pending_ = false;
}

void PendingFile::discard() {
    close();
    if (!pending_) return;
    EndingSignalsHeld held;
    fs_.unlink(path_.c_str());
    forgetUnfinishedFile();
    pending_ = false;
}

}  // namespace doduv
