// Reading the settings file: opened without blocking, refused unless it is a regular
// file, read under a shared lock of its content, and streamed to the reader in pieces, so
// a huge or endless file costs no memory and no more than its first readLimit bytes are
// read (twice where the first piece holds no CR), and one byte beyond them to tell a file
// that ends there from one that goes on.
#include "config/read.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "ending/program_exit.h"
#include "storage/descriptor.h"
#include "storage/file_failure.h"
#include "storage/planted_link.h"
#include "storage/write_lock.h"

namespace doduv {

namespace {

// Hands the reader the file's first readLimit bytes in pieces and keeps what it consumed,
// for the save's later check.
class DescriptorSource : public ByteSource {
   public:
    DescriptorSource(FileLayer& fs, int fd, const std::string& path, BytesRead& consumed)
        : fs_(fs), fd_(fd), path_(path), consumed_(consumed) {}

    // Looks for a CR before the reader starts. The first piece is kept for the reader, so
    // a file with a CR in it, or one piece long, costs no read more than the reading itself.
    LineEnd lineEnd() {
        LineEndScan scan;
        first_ = readPiece(sizeof buf_);
        scan.add(first_);
        bool lookedOn = false;
        char more[16384];
        for (uint64_t seen = first_.size(); !atEnd_ && !scan.settled() && seen < readLimit;) {
            const std::string_view piece = readInto(more, size_t(std::min<uint64_t>(sizeof more, readLimit - seen)));
            if (piece.empty()) {
                atEnd_ = !lookedOn;
                break;
            }
            lookedOn = true;
            seen += piece.size();
            scan.add(piece);
        }
        // What was only looked at is read again, from the first byte.
        if (lookedOn) {
            if (fs_.lseek(fd_, 0, SEEK_SET) != 0) fileFailure(errno, path_, "cannot read it");
            first_ = {};
            handed_ = 0;
        }
        return scan.lineEnd();
    }

    std::string_view next() override {
        if (!first_.empty()) return std::exchange(first_, {});
        if (atEnd_) return {};
        if (handed_ == readLimit) {
            char probe;
            if (readInto(&probe, 1).empty()) return {};
            failWithCode(beyondReadLimit, path_ + ": cannot read it: " + std::strerror(beyondReadLimit) +
                                              ": neither line 86 nor the end of the file comes within its first 1 MiB");
        }
        return readPiece(size_t(std::min<uint64_t>(sizeof buf_, readLimit - handed_)));
    }
    void consumed(std::string_view bytes) override { consumed_.add(bytes); }

   private:
    std::string_view readPiece(size_t size) {
        const std::string_view piece = readInto(buf_, size);
        handed_ += piece.size();
        atEnd_ = piece.empty();
        return piece;
    }
    std::string_view readInto(char* into, size_t size) {
        for (;;) {
            const ssize_t n = fs_.read(fd_, into, size);
            if (n >= 0) return {into, size_t(n)};
            if (errno != EINTR) fileFailure(errno, path_, "cannot read it");
        }
    }

    FileLayer& fs_;
    int fd_;
    const std::string& path_;
    BytesRead& consumed_;
    std::string_view first_;  // read while looking for a CR, not yet handed to the reader
    uint64_t handed_ = 0;     // of the file, counted against readLimit
    bool atEnd_ = false;      // a read found the end: no need to ask again
    char buf_[16384];
};

// Reads the file open on fd from its first byte, under a shared lock of its content.
ConfigRead readOpenConfig(int fd, const std::string& path, FileLayer& fs) {
    struct stat st {};
    if (fs.fstat(fd, &st) < 0) fileFailure(errno, path, "cannot look at it");
    if (!S_ISREG(st.st_mode))
        failWithCode(EINVAL, path + ": cannot read it: it is " + kindOf(st.st_mode) + ", not a regular file");
    // A rewrite in place is met before it began or after it ended.
    const LockTry lock = lockRange(fs, fd, contentRange, false);
    if (lock.result == LockTry::timedOut) failWithCode(lockTimedOut, path + ": " + readLockTimedOutReport());
    if (lock.result == LockTry::failed) fileFailure(lock.err, path, "cannot lock it for reading");
    // Its size as the lock found it, which a rewrite waited for may have changed.
    if (fs.fstat(fd, &st) < 0) fileFailure(errno, path, "cannot look at it");
    if (fs.lseek(fd, 0, SEEK_SET) != 0) fileFailure(errno, path, "cannot read it");
    ConfigRead out;
    DescriptorSource source(fs, fd, path, out.asRead.bytes);
    out.lineEnd = source.lineEnd();
    out.settings = parseConfig(source, path, out.lineEnd, &out.lineEnd);
    out.asRead.read = true;
    out.asRead.device = st.st_dev;
    out.asRead.inode = st.st_ino;
    out.asRead.size = st.st_size;
    return out;
}

}  // namespace

ConfigRead readConfigFile(const std::string& path, FileLayer& fs) {
    if (const std::optional<PlantedLink> planted = plantedLinkOn(path, fs))
        failWithCode(plantedLinkRefused, path + ": " + planted->report());
    OpenFile file(fs, fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (file.fd() < 0) fileFailure(errno, path, "cannot open it");
    // The lock goes with the descriptor.
    ConfigRead out = readOpenConfig(file.fd(), path, fs);
    if (file.close() < 0) fileFailure(errno, path, "cannot close it");
    return out;
}

ConfigRead readLockedConfig(int fd, const std::string& path, FileLayer& fs) {
    ConfigRead out = readOpenConfig(fd, path, fs);
    unlockRange(fs, fd, contentRange);
    return out;
}

}  // namespace doduv
