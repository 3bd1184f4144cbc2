// The one file a save or a creation has made but not yet finished, kept where a
// fatal-signal handler can remove it: a run killed part-way leaves no half file.
#pragma once

#include <signal.h>

#include <string>

namespace doduv {

// Async-signal-safe: only unlink(2), and only when a file is recorded.
void removeUnfinishedSave() noexcept;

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

// Both to be called with the signals held. recordUnfinishedSave is false when the path does not fit.
bool recordUnfinishedSave(const std::string& path);
void forgetUnfinishedSave();

}  // namespace doduv
