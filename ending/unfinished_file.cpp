// The record is a fixed buffer and a flag, so the end steps touch no heap.
#include "ending/unfinished_file.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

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

bool recordUnfinishedFile(const std::string& path) {
    if (path.size() >= sizeof unfinishedPath) return false;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    unfinishedRecorded = 1;
    return true;
}

void forgetUnfinishedFile() { unfinishedRecorded = 0; }

}  // namespace doduv
