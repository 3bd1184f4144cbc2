// Where the settings come from and go back to: the search along PATH, the default
// file, and the save to the very path the file was found under.
#include "config/config_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <utility>

#include "config/read.h"
#include "ending/program_exit.h"
#include "settings/config_writer.h"
#include "storage/create.h"
#include "storage/file_failure.h"
#include "storage/path_search.h"

namespace doduv {

namespace {

LoadedConfig readLoaded(const std::string& path, bool created, FileLayer& files, WriteLock* lock) {
    // Locked before the read, so that no other writer's save lands between the read and the
    // lock, and read through the lock's descriptor, so that what is read is what is locked.
    const auto readUnderTheLock = [&] {
        if (lock) lock->take(path);
        return lock && lock->fd() >= 0 ? readLockedConfig(lock->fd(), path, files) : readConfigFile(path, files);
    };
    ConfigRead read = readUnderTheLock();
    // An empty file may be the stand-in of a run placing the default file where there are
    // neither links nor a rename that refuses to replace: it is whole once that run lets the
    // directory's lock go.
    if (read.asRead.size == 0) {
        if (lock) lock->release();
        {
            // Still held after the whole wait, it may still be the stand-in: never read as the file.
            const DirectoryLock waited(files, directoryPart(path));
            if (waited.failure() == lockTimedOut)
                failWithCode(lockTimedOut, path + ": cannot read it: " + directoryLockTimedOutReport());
            if (waited.failure() != 0) fileFailure(waited.failure(), path, "cannot lock its directory");
        }
        read = readUnderTheLock();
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
                       WriteLock* held, const LockWaitBegan& waitingBegan) {
    if (path.empty()) failWithCode(ENOENT, "there is no settings file to save to");
    return saveFile(path, asRead, formatConfig(settings), files, held, waitingBegan);
}

}  // namespace doduv
