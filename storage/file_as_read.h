// What a load saw of the settings file, kept for the whole run so that the save
// replaces only that file holding those bytes: its identity once links are followed,
// its size, and every byte the reader consumed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// Bytes as they stream past: kept whole up to keptMax (more than any real VX.CFG
// holds), all of them also folded into a hash, so memory stays bounded.
class BytesRead {
   public:
    void add(std::string_view bytes);
    uint64_t size() const { return size_; }
    bool operator==(const BytesRead&) const = default;

   private:
    static constexpr size_t keptMax = 64 * 1024;
    std::string kept_;
    uint64_t size_ = 0;
    uint64_t hash_ = 14695981039346656037ull;  // FNV-1a, 64 bits
};

struct FileAsRead {
    bool read = false;  // false until a load has read the file
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    BytesRead bytes;
};

// An open file held against what a load saw: still that file holding those bytes, or how
// it changed, or (err set) a look or a read of it that failed.
struct AsReadCheck {
    enum Result { same, changed, cannotLook, cannotRead } result;
    std::string how;     // for changed: "its size differs", "now a FIFO", ...
    int err = 0;         // for cannotLook and cannotRead
    struct stat now {};  // the file as looked at
};
AsReadCheck checkAsRead(FileLayer& fs, int fd, const FileAsRead& asRead);

}  // namespace doduv
