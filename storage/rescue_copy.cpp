#include "storage/rescue_copy.h"

#include "storage/open_file.h"
#include "storage/path_search.h"
#include "storage/save_in_progress.h"

namespace doduv {

namespace {

// A copy cut short is removed: it would pass for the user's version.
bool writeCopy(std::string& path, std::string_view bytes, FileLayer& fs) {
    int fd;
    {
        FatalSignalsHeld held;
        fd = fs.mkstemp(path.data());
        if (fd >= 0 && !recordUnfinishedSave(path)) {
            fs.close(fd);
            fs.unlink(path.c_str());
            return false;
        }
    }
    if (fd < 0) return false;
    OpenFile file(fs, fd);
    const bool written = writeFully(fs, fd, bytes) && fs.fsync(fd) == 0;
    const bool whole = file.close() == 0 && written;
    FatalSignalsHeld held;
    if (!whole) fs.unlink(path.c_str());
    forgetUnfinishedSave();
    return whole;
}

}  // namespace

std::string writeRescueCopy(const std::string& besideDir, const std::string& fileName, std::string_view bytes,
                            FileLayer& fs) {
    std::string temporaryDir = envValue("TMPDIR");
    if (temporaryDir.empty()) temporaryDir = "/tmp";
    if (temporaryDir.back() != '/') temporaryDir += '/';
    for (const std::string& dir : {besideDir, temporaryDir}) {
        std::string path = dir + fileName + ".unsaved-XXXXXX";
        if (writeCopy(path, bytes, fs)) return path;
    }
    return {};
}

}  // namespace doduv
