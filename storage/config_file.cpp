// Where the settings come from and go back to: the search along PATH, the default
// file, and the save to the very path the file was found under.
#include "storage/config_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <utility>

#include "base/program_exit.h"
#include "settings/config_writer.h"
#include "storage/create.h"
#include "storage/path_search.h"
#include "storage/read.h"

namespace doduv {

namespace {

// Reads counted while --set takes its lock: a read that a writer overtook before the lock
// was had is read again under it, and only a writer that takes no lock can overtake that.
constexpr int readsUnderTheLock = 3;

LoadedConfig readLoaded(const std::string& path, bool created, FileLayer& files, WriteLock* lock) {
    // Read before the lock is taken, so the lock opens only what the read has accepted.
    ConfigRead read = readConfigFile(path, files);
    for (int reads = 1; lock; ++reads) {
        lock->take(path);
        if (checkAsRead(files, lock->fd(), read.asRead).result == AsReadCheck::same) break;
        if (reads == readsUnderTheLock)
            failWithCode(fileChangedSinceRead,
                         path + ": changed each time it was read, by a writer that takes no lock; it is left as it is");
        read = readConfigFile(path, files);
    }
    return {path, read.settings, created, std::move(read.asRead), read.lineEnd};
}

}  // namespace

LoadedConfig loadConfig(FileLayer& files, WriteLock* lock) {
    std::string path;
    bool created = false, foundInTheWay = false;
    for (;;) {
        path = findConfig();
        if (!path.empty()) break;
        // The file just made must be found: if it is gone already, making another would go round for ever.
        if (created)
            failWithCode(ENOENT, std::string(configFileName) + ": the new file vanished before it could be read");
        if (createNewFile(configFileName, newFileConfig(), files)) {
            created = true;
            continue;
        }
        // Something appeared under the name meanwhile: read it if it is a file, never replace it.
        if (foundInTheWay)
            failWithCode(EEXIST, std::string(configFileName) +
                                     ": cannot create it: something that is not a regular file has that name");
        foundInTheWay = true;
    }
    return readLoaded(path, created, files, lock);
}

LoadedConfig loadConfigAt(const std::string& path, FileLayer& files, WriteLock* lock) {
    requireExisting(path);
    return readLoaded(path, false, files, lock);
}

std::string findConfig() { return findOnPath(configFileName, envValue("PATH")); }

void requireExisting(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return;
    failWithCode(configMissing, path + ": no such file; a file named on the command line must exist");
}

void failNoConfigFound() {
    failWithCode(configMissing,
                 std::string("no ") + configFileName + " in the current directory or along PATH; nothing was created");
}

std::string saveConfig(const std::string& path, const FileAsRead& asRead, const Settings& settings, FileLayer& files,
                       WriteLock* held) {
    if (path.empty()) failWithCode(ENOENT, "there is no settings file to save to");
    return saveFile(path, asRead, formatConfig(settings), files, held);
}

}  // namespace doduv
