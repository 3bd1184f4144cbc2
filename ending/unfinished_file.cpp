// The record is a fixed buffer and a flag, so the signal handler touches no heap.
#include "ending/unfinished_file.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "ending/ending_signals.h"

namespace doduv {

namespace {

char unfinishedPath[PATH_MAX];
volatile sig_atomic_t unfinishedRecorded = 0;

}  // namespace

void removeUnfinishedFile() noexcept {
    if (unfinishedRecorded) {
        unfinishedRecorded = 0;
        unlink(unfinishedPath);
    }
}

FatalSignalsHeld::FatalSignalsHeld() {
    const sigset_t set = outsideEndingSignalSet();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

FatalSignalsHeld::~FatalSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool recordUnfinishedFile(const std::string& path) {
    if (path.size() >= sizeof unfinishedPath) return false;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    unfinishedRecorded = 1;
    return true;
}

void forgetUnfinishedFile() { unfinishedRecorded = 0; }

}  // namespace doduv
