// The held version lives in two fixed buffers: a new one is written into the buffer not
// in use and then made current with one store, so a handler never sees half of one.
#include "storage/rescue_copy.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/report_escaping.h"
#include "storage/descriptor.h"
#include "storage/file_layer.h"
#include "storage/path_search.h"
#include "storage/pending_file.h"

namespace doduv {

namespace {

constexpr std::string_view rescueEnding = ".unsaved-XXXXXX";
constexpr size_t uniqueLength = 6;  // the XXXXXX
constexpr const char* rescuedIn = "; your changes are in ";
constexpr const char* rescuedNowhere = "; no copy of your changes could be written either";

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

// The copy's path templates, in the order they are tried.
std::vector<std::string> rescueTemplates(const std::string& besideDir, const std::string& fileName) {
    std::string temporaryDir = envValue("TMPDIR");
    if (temporaryDir.empty()) temporaryDir = "/tmp";
    if (temporaryDir.back() != '/') temporaryDir += '/';
    return {besideDir + rescueName(besideDir, fileName), temporaryDir + rescueName(temporaryDir, fileName)};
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

// ---- the held version ----

// Any record's 86 lines take under 800 bytes; a version that does not fit is reported as
// one no copy could be written of, never cut.
constexpr size_t versionRoom = 4096;
constexpr sig_atomic_t noVersion = -1, versionTooLarge = 2;

struct Place {
    bool usable = false;
    char path[PATH_MAX];
    size_t pathLength = 0;
    char shown[4 * PATH_MAX];  // escaped for the report: at most four bytes for one
    size_t shownLength = 0;
};

Place places[2];
char versions[2][versionRoom];
size_t versionLengths[2];
volatile sig_atomic_t heldVersion = noVersion;  // the buffer in use, or noVersion, or versionTooLarge
char clause[std::char_traits<char>::length(rescuedIn) + sizeof Place::shown];
volatile sig_atomic_t copyWritten = 0;  // clause holds the outcome

// Through the system's own file layer, made long before any version is held, so its first
// use is never in a handler. mkstemp and writeFully make only the calls a handler may.
bool writeAt(Place& p, const char* bytes, size_t length, bool sync) {
    FileLayer& fs = systemFiles();
    const int fd = fs.mkstemp(p.path, 0600);
    if (fd < 0) return false;
    bool written = writeFully(fs, fd, {bytes, length}) && (!sync || fs.fsync(fd) == 0);
    if (fs.close(fd) < 0 && errno != EINTR) written = false;
    if (written) return true;
    fs.unlink(p.path);
    return false;
}

void setClause(const char* first, const char* second, size_t secondLength) {
    const size_t firstLength = std::strlen(first);
    std::memcpy(clause, first, firstLength);
    std::memcpy(clause + firstLength, second, secondLength);
    clause[firstLength + secondLength] = 0;
}

}  // namespace

std::string writeRescueCopy(const std::string& besideDir, const std::string& fileName, std::string_view bytes,
                            FileLayer& fs) {
    std::string written;
    for (std::string path : rescueTemplates(besideDir, fileName))
        if (writeCopy(path, bytes, fs)) {
            written = path;
            break;
        }
    dropUnsavedVersion();
    return written;
}

void prepareUnsavedCopy(const std::string& path) {
    dropUnsavedVersion();
    copyWritten = 0;
    const size_t slash = path.rfind('/');
    const std::vector<std::string> templates =
        rescueTemplates(directoryPart(path), slash == std::string::npos ? path : path.substr(slash + 1));
    for (size_t i = 0; i < std::size(places); ++i) {
        Place& p = places[i];
        const std::string shown = escapedForReport(templates[i]);
        p.usable = templates[i].size() < sizeof p.path && shown.size() < sizeof p.shown;
        if (!p.usable) continue;
        p.pathLength = templates[i].size();
        std::memcpy(p.path, templates[i].c_str(), p.pathLength + 1);
        p.shownLength = shown.size();
        std::memcpy(p.shown, shown.c_str(), p.shownLength + 1);
    }
}

void holdUnsavedVersion(std::string_view bytes) {
    if (bytes.size() > versionRoom) {
        heldVersion = versionTooLarge;
        return;
    }
    const sig_atomic_t next = heldVersion == 0 ? 1 : 0;
    std::memcpy(versions[next], bytes.data(), bytes.size());
    versionLengths[next] = bytes.size();
    std::atomic_signal_fence(std::memory_order_release);
    heldVersion = next;
}

void dropUnsavedVersion() { heldVersion = noVersion; }

const char* writeUnsavedCopy(bool sync) noexcept {
    if (copyWritten) return clause;
    const sig_atomic_t held = heldVersion;
    if (held == noVersion) return "";
    std::atomic_signal_fence(std::memory_order_acquire);
    setClause(rescuedNowhere, "", 0);
    for (Place& p : places)
        if (held != versionTooLarge && p.usable && writeAt(p, versions[held], versionLengths[held], sync)) {
            // The escaped name ends in the same six characters as the path.
            std::memcpy(p.shown + p.shownLength - uniqueLength, p.path + p.pathLength - uniqueLength, uniqueLength);
            setClause(rescuedIn, p.shown, p.shownLength);
            break;
        }
    heldVersion = noVersion;
    copyWritten = 1;
    return clause;
}

}  // namespace doduv
