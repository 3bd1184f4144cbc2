// The steps every way of reading and writing the settings file shares: every byte
// written or an errno, a file's directory, a descriptor closed on every way out,
// and the one-line report of a failure.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// A temporary file beside the one it stands for; short, so that a long target name still leaves room.
inline constexpr const char* temporaryName = ".doduv-XXXXXX";
inline constexpr mode_t newFileMode = 0666;  // less the umask, as any program's new file

// Every byte, or false with errno set: a write that makes no progress counts as a full disk.
bool writeFully(FileLayer& fs, int fd, std::string_view bytes);
// Reads on to the end of the file, or until more than limit bytes are in out; false with errno set.
bool readUpTo(FileLayer& fs, int fd, size_t limit, std::string& out);

// The directory part of a path, empty or ending in '/'.
std::string directoryPart(const std::string& path);
// Makes a new name in dir durable; a failure changes nothing that was written, so it is not reported.
void syncDirectory(const std::string& dir, FileLayer& fs);

// "a FIFO", "a directory", ...: what stands where a regular file was expected.
std::string kindOf(mode_t mode);
// What a file system without owners or permissions answers to fchown or fchmod.
bool refusedByTheFileSystem(int err);
mode_t currentUmask();

// "doduv: <path>: <what>: <the errno's text><note> (error <err>)".
[[noreturn]] void fileFailure(int err, const std::string& path, const std::string& what, const std::string& note = "");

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
