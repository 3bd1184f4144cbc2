// The one file a save, a creation or a rescue copy has made but not yet finished, kept
// where a fatal-signal handler can remove it: a run killed part-way leaves no half file.
// PendingFile records and forgets it; the handler only removes it.
#pragma once

#include <signal.h>

#include <string>

namespace doduv {

// Async-signal-safe: only unlink(2), and only when a file is recorded.
void removeUnfinishedFile() noexcept;

// Holds the signals sent from outside that end the process (outsideEndingSignals) while
// a file is made or renamed and recorded or forgotten, so none falls between the two.
class FatalSignalsHeld {
   public:
    FatalSignalsHeld();
    ~FatalSignalsHeld();
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

   private:
    sigset_t saved_;
};

// Both to be called with the signals held. recordUnfinishedFile is false when the path does not fit.
bool recordUnfinishedFile(const std::string& path);
void forgetUnfinishedFile();

}  // namespace doduv
