// An open descriptor of the settings file or of a file beside it, and what every job does
// through one: close it on every way out, write every byte, read up to a bound, and make
// a new name in a directory durable.
#pragma once

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// Every byte, or false with errno set: a write that makes no progress counts as a full disk.
bool writeFully(FileLayer& fs, int fd, std::string_view bytes);
// Reads on to the end of the file, or until more than limit bytes are in out; false with errno set.
bool readUpTo(FileLayer& fs, int fd, size_t limit, std::string& out);

// Makes a new name in dir durable. False with errno set when the directory could not be
// opened or synced; true also where nothing more can be asked: a directory this user may
// not read (and so not open), a file system that syncs no directories.
bool syncDirectory(const std::string& dir, FileLayer& fs);

// An open descriptor, closed on every way out. close() reports; the destructor cannot.
class OpenFile {
   public:
    OpenFile(FileLayer& fs, int fd) : fs_(fs), fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }
    int close();

   private:
    FileLayer& fs_;
    int fd_;
};

}  // namespace doduv
