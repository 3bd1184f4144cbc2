// Creating the default file: written and synced as a pending file, then linked into
// place, so a killed run leaves neither a half-written VX.CFG nor the temporary file
// (SIGKILL aside, which leaves the latter).
#include "storage/create.h"

#include <errno.h>
#include <sys/stat.h>

#include "base/program_exit.h"
#include "storage/descriptor.h"
#include "storage/file_failure.h"
#include "storage/path_search.h"
#include "storage/pending_file.h"
#include "storage/write_lock.h"

namespace doduv {

namespace {

constexpr mode_t newFileMode = 0666;  // less the umask, as any program's new file

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs) {
    const std::string dir = directoryPart(path);
    PendingFile file(fs);
    if (!file.create(dir + temporaryName)) fileFailure(errno, path, "cannot create it");
    const auto abandon = [&](int why, const char* what) {
        file.discard();
        fileFailure(why, path, what);
    };
    // The temporary file is private; the settings file gets what any new file would.
    if (fs.fchmod(file.fd(), newFileMode & ~currentUmask()) < 0 && !refusedByTheFileSystem(errno))
        abandon(errno, "cannot create it");
    if (!file.write(bytes) || !file.sync()) abandon(errno, "cannot write it");
    if (file.close() < 0) abandon(errno, "cannot close it");
    if (!file.placeWithoutReplacing(path)) {
        if (errno == EEXIST) return false;
        if (errno == lockTimedOut)
            failWithCode(lockTimedOut, path + ": cannot create it: " + directoryLockTimedOutReport());
        fileFailure(errno, path, "cannot create it");
    }
    syncDirectory(dir, fs);
    return true;
}

}  // namespace doduv
