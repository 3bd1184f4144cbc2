// The record is a fixed buffer and a flag, so the signal handler touches no heap.
#include "settings/save_in_progress.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace doduv {

namespace {

char unfinishedPath[PATH_MAX];
volatile sig_atomic_t unfinishedRecorded = 0;

sigset_t signalsHeldDuringSave() {
    sigset_t set;
    sigemptyset(&set);
    // Those the terminal's handler catches, and those whose default ends the process outright.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE}) sigaddset(&set, sig);
    return set;
}

}  // namespace

void removeUnfinishedSave() noexcept {
    if (unfinishedRecorded) {
        unfinishedRecorded = 0;
        unlink(unfinishedPath);
    }
}

FatalSignalsHeld::FatalSignalsHeld() {
    const sigset_t set = signalsHeldDuringSave();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

FatalSignalsHeld::~FatalSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool recordUnfinishedSave(const std::string& path) {
    if (path.size() >= sizeof unfinishedPath) return false;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    unfinishedRecorded = 1;
    return true;
}

void forgetUnfinishedSave() { unfinishedRecorded = 0; }

}  // namespace doduv
