// The copy is a pending file named ".doduv-XXXXXX" in the target's own directory, so the
// rename stays on one file system and is atomic. The in-place rewrite runs with the
// terminating signals held, so a signal lands once the file is whole, old or new, and
// puts back the set-id bits and file capabilities the kernel clears on a write.
#include "storage/save.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "ending/ending_signals.h"
#include "ending/program_exit.h"
#include "storage/descriptor.h"
#include "storage/extended_attributes.h"
#include "storage/file_failure.h"
#include "storage/path_search.h"
#include "storage/pending_file.h"
#include "storage/planted_link.h"
#include "storage/rescue_copy.h"
#include "storage/write_lock.h"

namespace doduv {

namespace {

constexpr int maxLinkHops = 40;
constexpr size_t inPlaceMax = 1 << 20;  // the old bytes are held whole for the put-back
constexpr mode_t permissionBits = 07777;
constexpr const char* unchanged = "it is unchanged";

// No room for the copy: the rewrite in place needs none where the new bytes fit in the
// old file's blocks, and where they do not it puts the old bytes back.
bool lacksRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// Reasons a copy cannot stand in for the file, although the file itself may be writable:
// a directory that takes no new file, a name too long for one, a mount point, another file
// system, no descriptor left for a second file or no room for one (the rewrite needs none).
bool copyCannotStandIn(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EBUSY || err == EXDEV ||
           err == EMFILE || err == ENFILE || lacksRoom(err);
}

// Whether the process is in group gid: a chmod by a process outside the file's group
// drops the set-group-ID bit, unless it has CAP_FSETID, which a writer whose set-id bits
// the kernel cleared has not.
bool inGroup(gid_t gid) {
    if (getegid() == gid) return true;
    std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
    const int n = getgroups(int(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) != groups.begin() + std::max(n, 0);
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(mode));
    return text;
}

class Save {
   public:
    Save(const std::string& path, const FileAsRead& asRead, std::string_view bytes, FileLayer& fs, WriteLock* held,
         const LockWaitBegan& waitingBegan)
        : path_(path), asRead_(asRead), bytes_(bytes), fs_(fs), waitingBegan_(waitingBegan), held_(held), copy_(fs) {}

    std::string run() {
        target_ = resolveLinks();
        const int fd = targetDescriptor();
        lockOutOtherWriters(fd);
        checkStillAsRead(fd);
        // Another name for the same file would keep the old bytes if a copy replaced this one.
        if (st_.st_nlink > 1 || !copyCouldBePlaced(fd) || !replaceByCopy(fd)) rewriteInPlace(fd);
        return lost_.empty() ? "" : path_ + ": saved in place, but " + lost_;
    }

   private:
    // The file a save must replace: path itself, or the end of its chain of links.
    std::string resolveLinks() {
        if (const std::optional<PlantedLink> planted = plantedLinkOn(path_, fs_))
            stop(plantedLinkRefused, planted->report(), unchanged);
        std::string current = path_;
        for (int hop = 0; hop <= maxLinkHops; ++hop) {
            struct stat st {};
            if (fs_.lstat(current.c_str(), &st) < 0) {
                if (errno == ENOENT) changed("removed", "");
                fail(errno, "cannot look at it");
            }
            if (S_ISREG(st.st_mode)) {
                named_ = st;
                return current;
            }
            if (!S_ISLNK(st.st_mode)) changed("now " + kindOf(st.st_mode));
            char link[PATH_MAX];
            const ssize_t n = fs_.readlink(current.c_str(), link, sizeof link);
            if (n < 0) fail(errno, "cannot read the link");
            if (size_t(n) >= sizeof link) fail(ENAMETOOLONG, "cannot read the link");
            current =
                link[0] == '/' ? std::string(link, size_t(n)) : directoryPart(current) + std::string(link, size_t(n));
        }
        fail(ELOOP, "cannot follow the link");
    }

    // Opening for writing asks what the kernel would allow a write of the file itself.
    int openTarget() {
        const int fd = fs_.open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd >= 0) return fd;
        const int err = errno;
        if (err == ENOENT) changed("removed", "");
        if (err == ELOOP || err == EISDIR || err == ENXIO) changed("no longer a regular file");
        fail(err, "cannot open it for writing");
    }

    // The descriptor the caller's lock holds where it is on the target, open for writing, so
    // no second one is needed; else the target opened here.
    int targetDescriptor() {
        if (held_ && held_->onWritable(named_)) return held_->fd();
        return file_.emplace(fs_, openTarget()).fd();
    }

    // No other writer's save runs from here to the end of the rename or the rewrite. One
    // that held the lock meanwhile may have renamed its copy over the file waited on.
    void lockOutOtherWriters(int fd) {
        struct stat opened {};
        if (fs_.fstat(fd, &opened) < 0) fail(errno, "cannot look at it");
        if (!(held_ && held_->covers(opened))) lock(fd, writersRange);
        struct stat named {};
        if (fs_.lstat(target_.c_str(), &named) < 0) {
            if (errno == ENOENT) changed("removed", "");
            fail(errno, "cannot look at it");
        }
        if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) changed("replaced by another file");
    }

    void checkStillAsRead(int fd) {
        const AsReadCheck c = checkAsRead(fs_, fd, asRead_);
        switch (c.result) {
            case AsReadCheck::cannotLook: fail(c.err, "cannot look at it");
            case AsReadCheck::cannotRead: fail(c.err, "cannot read it again");
            case AsReadCheck::changed: changed(c.how);
            case AsReadCheck::same: break;
        }
        st_ = c.now;
        // Still open here but unlinked (the file a single-file mount holds once a save through
        // its other name replaced it): a save would land in no directory.
        if (st_.st_nlink == 0) changed("removed", "");
    }

    // False where a copy could never take the file's place, so none is made: the file is a
    // mount point (a single file bind-mounted, on its directory's own device as often as
    // not, so st_dev cannot tell), or its directory is append-only (the copy could be
    // neither renamed nor removed). What statx cannot tell is left to the copy's own failures.
    bool copyCouldBePlaced(int fd) {
        const std::string dir = directoryPart(target_);
        struct statx file {};
        struct statx directory {};
        if (fs_.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &file) == 0 && (file.stx_attributes & STATX_ATTR_MOUNT_ROOT))
            return false;
        return !(fs_.statx(AT_FDCWD, dir.empty() ? "." : dir.c_str(), 0, STATX_TYPE, &directory) == 0 &&
                 (directory.stx_attributes & STATX_ATTR_APPEND));
    }

    // False when a copy cannot keep the file as it is here; nothing is left behind then.
    bool replaceByCopy(int fd) {
        if (!copy_.create(directoryPart(target_) + temporaryName)) {
            if (copyCannotStandIn(errno)) return false;
            fail(errno, "cannot create a new copy beside it");
        }
        if (!copy_.write(bytes_)) return giveWay("cannot write the new copy");
        if (!keepWhatTheFileHas(fd, copy_.fd())) {
            copy_.discard();
            return false;
        }
        // A file system that allocates late finds itself full only at the sync, or the close.
        if (!copy_.sync()) return giveWay("cannot flush the new copy to disk");
        if (copy_.close() < 0) return giveWay("cannot close the new copy");

        checkStillAsRead(fd);
        struct stat named {};
        if (fs_.lstat(target_.c_str(), &named) < 0 || named.st_dev != st_.st_dev || named.st_ino != st_.st_ino)
            changed("replaced by another file");
        if (!copy_.renameOver(target_)) {
            if (copyCannotStandIn(errno)) return false;
            fail(errno, "cannot put the new copy in its place");
        }
        if (!syncDirectory(directoryPart(target_), fs_))
            fail(errno, "cannot flush its directory to disk after the new copy took its place",
                 "it holds your changes, but a crash may yet bring back the old version");
        return true;
    }

    // Where the copy found no room, it gives way to the rewrite in place; else the save stops.
    bool giveWay(const char* what) {
        const int err = errno;
        if (!lacksRoom(err)) fail(err, what);
        copy_.discard();
        return false;
    }

    // False when the copy cannot have what the file has: its owner and group, its extended
    // attributes and ACL, and its permission bits exactly.
    bool keepWhatTheFileHas(int fd, int copyFd) {
        struct stat made {};
        if (fs_.fstat(copyFd, &made) < 0) fail(errno, "cannot look at the new copy");
        if ((made.st_uid != st_.st_uid || made.st_gid != st_.st_gid) && fs_.fchown(copyFd, st_.st_uid, st_.st_gid) < 0)
            return false;
        // After the owner, whose change clears file capabilities and the set-id bits; before
        // the mode, since an ACL set sets the group bits from its mask.
        ExtendedAttributes attributes;
        if (!readExtendedAttributes(fs_, fd, attributes) || !giveExtendedAttributes(fs_, copyFd, attributes))
            return false;
        const mode_t wanted = st_.st_mode & permissionBits;
        if (fs_.fstat(copyFd, &made) < 0) fail(errno, "cannot look at the new copy");
        if ((made.st_mode & permissionBits) == wanted) return true;
        if (fs_.fchmod(copyFd, wanted) < 0 && !refusedByTheFileSystem(errno))
            fail(errno, "cannot give the new copy its permissions");
        // The kernel drops a set-group-id bit it would not let this user set; a file system
        // without permissions may give every file the same mode already.
        return fs_.fstat(copyFd, &made) == 0 && (made.st_mode & permissionBits) == wanted;
    }

    void rewriteInPlace(int fd) {
        // Readers wait for the whole rewrite. The wait comes before the signals are held.
        lock(fd, contentRange);
        EndingSignalsHeld held;
        checkStillAsRead(fd);
        if (size_t(st_.st_size) > inPlaceMax) fail(EFBIG, "cannot rewrite it in place");
        std::string old;
        if (fs_.lseek(fd, 0, SEEK_SET) != 0 || !readUpTo(fs_, fd, inPlaceMax, old))
            fail(errno, "cannot read it before rewriting it");
        std::optional<std::string> capability;
        if (!readAttribute(fs_, fd, capabilityAttribute, capability))
            fail(errno, "cannot read its file capabilities before rewriting it");
        // The bits a write cleared are put back before the sync, which then makes them durable too.
        const auto rewrite = [&](std::string_view bytes) {
            const bool written = fs_.lseek(fd, 0, SEEK_SET) == 0 && writeFully(fs_, fd, bytes) &&
                                 fs_.ftruncate(fd, off_t(bytes.size())) == 0;
            const int err = errno;
            lost_ = putBackPrivileges(fd, capability);
            errno = err;
            return written && fs_.fsync(fd) == 0;
        };
        if (rewrite(bytes_)) return;
        const int err = errno;
        std::string state = unchanged;
        if (rewrite(old))
            state = lost_.empty() ? unchanged : "its old bytes are back, but " + lost_;
        else if (!holdsOnly(fd, old))
            state = "its old bytes could not all be put back";
        fail(err, "cannot rewrite it in place", state);
    }

    // What of the mode and the file capabilities the file had before the rewrite could not
    // be put back after it, in words, or empty. The mode is set only where the kernel will
    // keep it: a chmod by a user outside the file's group would drop a set-group-ID bit the
    // write left.
    std::string putBackPrivileges(int fd, const std::optional<std::string>& capability) {
        std::vector<std::string> lost;
        const mode_t wanted = st_.st_mode & permissionBits;
        struct stat now {};
        if (fs_.fstat(fd, &now) == 0 && (now.st_mode & permissionBits) != wanted) {
            std::string why;
            if ((wanted & S_ISGID) && (now.st_mode & S_ISGID) && !inGroup(now.st_gid))
                why = " (a set-group-ID bit this user may not set again)";
            else if (fs_.fchmod(fd, wanted) < 0)
                why = std::string(" (") + std::strerror(errno) + ")";
            if (fs_.fstat(fd, &now) < 0 || (now.st_mode & permissionBits) != wanted)
                lost.push_back("its mode is " + octal(now.st_mode & permissionBits) + ", not " + octal(wanted) +
                               " as before" + why);
        }
        if (capability && fs_.fsetxattr(fd, capabilityAttribute, capability->data(), capability->size()) < 0)
            lost.push_back(std::string("its file capabilities (") + capabilityAttribute + ") could not be put back (" +
                           std::strerror(errno) + ")");
        std::string words;
        for (const std::string& one : lost) words += (words.empty() ? "" : "; ") + one;
        return words;
    }

    // The file holds these bytes and no more, as read back now.
    bool holdsOnly(int fd, const std::string& bytes) {
        std::string now;
        return fs_.lseek(fd, 0, SEEK_SET) == 0 && readUpTo(fs_, fd, bytes.size(), now) && now == bytes;
    }

    void lock(int fd, ByteRange range) {
        const LockTry got = lockRange(fs_, fd, range, true, lockDeadline(), waitingBegan_);
        if (got.result == LockTry::timedOut) stop(lockTimedOut, lockTimedOutReport(got.byReader), unchanged);
        if (got.result == LockTry::failed) fail(got.err, "cannot lock it");
    }

    [[noreturn]] void fail(int err, const std::string& what, const std::string& state = unchanged) {
        stop(err, what + ": " + std::strerror(err), state);
    }

    [[noreturn]] void changed(const std::string& how, const std::string& state = "it is left as it is") {
        stop(fileChangedSinceRead, "changed since it was read (" + how + ")", state);
    }

    // Every stop of a save ends here: the unfinished copy goes, the user's version is kept
    // elsewhere. Both descriptors are closed first, so a rescue copy finds one free.
    [[noreturn]] void stop(int code, const std::string& what, const std::string& state) {
        copy_.discard();
        file_.reset();
        if (held_) held_->release();
        const size_t slash = path_.rfind('/');
        const std::string rescue =
            writeRescueCopy(directoryPart(target_.empty() ? path_ : target_),
                            slash == std::string::npos ? path_ : path_.substr(slash + 1), bytes_, fs_);
        std::string report = path_ + ": " + what;
        if (!state.empty()) report += "; " + state;
        report +=
            rescue.empty() ? "; no copy of your changes could be written either" : "; your changes are in " + rescue;
        failWithCode(code, report);
    }

    const std::string& path_;
    const FileAsRead& asRead_;
    std::string_view bytes_;
    FileLayer& fs_;
    const LockWaitBegan& waitingBegan_;
    std::string target_;
    WriteLock* held_;               // the caller's, or none
    struct stat named_ {};          // the target as the walk along the links found it
    std::optional<OpenFile> file_;  // the target, open for writing, unless held_ holds it
    PendingFile copy_;
    struct stat st_ {};  // the target as checked last
    std::string lost_;   // what the rewrite in place took from the file and could not put back
};

}  // namespace

std::string saveFile(const std::string& path, const FileAsRead& asRead, std::string_view bytes, FileLayer& fs,
                     WriteLock* held, const LockWaitBegan& waitingBegan) {
    return Save(path, asRead, bytes, fs, held, waitingBegan).run();
}

}  // namespace doduv
