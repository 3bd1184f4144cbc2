// What a load saw of the file, and the check that an open file is still that.
#include "storage/file_as_read.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "storage/file_failure.h"

namespace doduv {

void BytesRead::add(std::string_view bytes) {
    // The inner min keeps the room left from wrapping below zero. With 65530 bytes kept and 10
    // arriving, 6 are kept, while all 10 go into the hash and the size.
    kept_.append(bytes.substr(0, std::min(bytes.size(), keptMax - std::min(kept_.size(), keptMax))));
    // The cast stops a negative char from sign-extending over the hash's upper bits.
    for (char c : bytes) hash_ = (hash_ ^ uint8_t(c)) * 1099511628211ull;
    size_ += bytes.size();
}

AsReadCheck checkAsRead(FileLayer& fs, int fd, const FileAsRead& asRead) {
    AsReadCheck c{AsReadCheck::same, ""};
    const auto failed = [&](AsReadCheck::Result r) {
        c.result = r;
        c.err = errno;
        return c;
    };
    const auto changed = [&](std::string how) {
        c.result = AsReadCheck::changed;
        c.how = std::move(how);
        return c;
    };
    if (fs.fstat(fd, &c.now) < 0) return failed(AsReadCheck::cannotLook);
    if (!S_ISREG(c.now.st_mode)) return changed("now " + kindOf(c.now.st_mode));
    if (!asRead.read) return changed("never read in this run");
    if (c.now.st_dev != asRead.device || c.now.st_ino != asRead.inode) return changed("replaced by another file");
    if (c.now.st_size != asRead.size) return changed("its size differs");
    // Earlier reads may have moved the offset, and the comparison needs the bytes from 0.
    if (fs.lseek(fd, 0, SEEK_SET) != 0) return failed(AsReadCheck::cannotRead);
    BytesRead bytes;
    char buf[16384];
    // Asks for no more bytes than the load consumed, so both sides cover the same stretch; an
    // early end leaves fewer bytes and fails the comparison below.
    while (bytes.size() < asRead.bytes.size()) {
        const ssize_t n = fs.read(fd, buf, size_t(std::min<uint64_t>(sizeof buf, asRead.bytes.size() - bytes.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(AsReadCheck::cannotRead);
        if (n == 0) break;
        bytes.add({buf, size_t(n)});
    }
    if (bytes != asRead.bytes) return changed("its content differs");
    return c;
}

}  // namespace doduv
