#include "storage/rescue_copy.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "storage/path_search.h"
#include "storage/pending_file.h"

namespace doduv {

namespace {

constexpr std::string_view rescueEnding = ".unsaved-XXXXXX";

// fileName with the ending, cut where the whole would pass the directory's name limit;
// never inside a UTF-8 sequence, so the name a report shows stays readable.
std::string rescueName(const std::string& dir, const std::string& fileName) {
    long limit = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t room = size_t(limit) > rescueEnding.size() ? size_t(limit) - rescueEnding.size() : 0;
    size_t keep = std::min(fileName.size(), room);
    if (keep < fileName.size())
        while (keep > 0 && (uint8_t(fileName[keep]) & 0xc0) == 0x80) --keep;
    return fileName.substr(0, keep) + std::string(rescueEnding);
}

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
        std::string path = dir + rescueName(dir, fileName);
        if (writeCopy(path, bytes, fs)) return path;
    }
    return {};
}

}  // namespace doduv
