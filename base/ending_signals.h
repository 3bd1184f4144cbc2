// The signals whose default action ends the process: each one must find the terminal
// put back and no half-written settings copy left. One list, for the terminal
// backend that restores on them and for the save that holds them off meanwhile.
#pragma once

#include <signal.h>

#include <vector>

namespace doduv {

// Sent from outside (kill, the terminal, a timer): TERM, HUP, INT, QUIT, USR1, USR2,
// PIPE, ALRM, VTALRM, PROF, XCPU, IO, PWR, STKFLT and the real-time signals. SIGXFSZ is
// not one of them: main() ignores it, so a write past the file size limit fails instead.
const std::vector<int>& outsideEndingSignals();
// Raised by a fault of the program itself: never held, since a fault cannot wait.
const std::vector<int>& faultSignals();
sigset_t outsideEndingSignalSet();

}  // namespace doduv
