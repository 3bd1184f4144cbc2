// Reading the settings file: opened without blocking, refused unless it is a regular
// file, and streamed to the reader in pieces, so a huge or endless file costs no memory.
#include "storage/read.h"

#include <errno.h>
#include <fcntl.h>

#include "base/program_exit.h"
#include "settings/config_reader.h"
#include "storage/descriptor.h"
#include "storage/file_failure.h"

namespace doduv {

namespace {

// Reads in pieces and keeps what the reader consumed, for the save's later check.
class DescriptorSource : public ByteSource {
   public:
    DescriptorSource(FileLayer& fs, int fd, const std::string& path, BytesRead& consumed)
        : fs_(fs), fd_(fd), path_(path), consumed_(consumed) {}
    std::string_view next() override {
        for (;;) {
            const ssize_t n = fs_.read(fd_, buf_, sizeof buf_);
            if (n >= 0) return {buf_, size_t(n)};
            if (errno != EINTR) fileFailure(errno, path_, "cannot read it");
        }
    }
    void consumed(std::string_view bytes) override { consumed_.add(bytes); }

   private:
    FileLayer& fs_;
    int fd_;
    const std::string& path_;
    BytesRead& consumed_;
    char buf_[16384];
};

}  // namespace

ConfigRead readConfigFile(const std::string& path, FileLayer& fs) {
    OpenFile file(fs, fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (file.fd() < 0) fileFailure(errno, path, "cannot open it");
    struct stat st {};
    if (fs.fstat(file.fd(), &st) < 0) fileFailure(errno, path, "cannot look at it");
    if (!S_ISREG(st.st_mode))
        failWithCode(EINVAL, path + ": cannot read it: it is " + kindOf(st.st_mode) + ", not a regular file");
    ConfigRead out;
    DescriptorSource source(fs, file.fd(), path, out.asRead.bytes);
    out.settings = parseConfig(source, path);
    if (file.close() < 0) fileFailure(errno, path, "cannot close it");
    out.asRead.read = true;
    out.asRead.device = st.st_dev;
    out.asRead.inode = st.st_ino;
    out.asRead.size = st.st_size;
    return out;
}

}  // namespace doduv
