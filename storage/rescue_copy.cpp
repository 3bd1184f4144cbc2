#include "storage/rescue_copy.h"

#include "storage/path_search.h"
#include "storage/pending_file.h"

namespace doduv {

namespace {

// A copy cut short is removed: it would pass for the user's version.
bool writeCopy(std::string& path, std::string_view bytes, FileLayer& fs) {
    PendingFile copy(fs);
    if (!copy.create(path)) return false;
    path = copy.path();
    const bool written = copy.write(bytes) && copy.sync();
    if (copy.close() < 0 || !written) return false;
    copy.keep();
    return true;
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
