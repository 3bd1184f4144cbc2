// Creating the default file: written and synced as a pending file, then linked into
// place, so a killed run leaves neither a half-written VX.CFG nor the temporary file
// (SIGKILL aside, which leaves the latter).
#include "storage/create.h"

#include <errno.h>
#include <sys/types.h>

#include "ending/program_exit.h"
#include "storage/descriptor.h"
#include "storage/file_failure.h"
#include "storage/path_search.h"
#include "storage/pending_file.h"
#include "storage/write_lock.h"

namespace doduv {

namespace {

// Given at creation, so that the umask or the directory's default ACL makes of it what
// they make of any program's new file (a mode set afterwards would also set an ACL's mask).
constexpr mode_t newFileMode = 0666;

}  // namespace

bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs) {
    const std::string dir = directoryPart(path);
    PendingFile file(fs);
    if (!file.create(dir + temporaryName, newFileMode)) fileFailure(errno, path, "cannot create it");
    const auto abandon = [&](int why, const char* what) {
        file.discard();
        fileFailure(why, path, what);
    };
    if (!file.write(bytes) || !file.sync()) abandon(errno, "cannot write it");
    if (file.close() < 0) abandon(errno, "cannot close it");
    if (!file.placeWithoutReplacing(path)) {
        if (errno == EEXIST) return false;
        if (errno == lockTimedOut)
            failWithCode(lockTimedOut, path + ": cannot create it: " + directoryLockTimedOutReport());
        fileFailure(errno, path, "cannot create it");
    }
    // Not a failure when it cannot be flushed: a crash that loses the new name loses only
    // the defaults, which the next run makes again.
    syncDirectory(dir, fs);
    return true;
}

}  // namespace doduv
