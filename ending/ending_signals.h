// The signals whose default action ends the process: each one must find the terminal
// put back, no half-written settings copy left and the user's unsaved version kept. One
// table, for the terminal backend that restores on them, for the save that holds them
// off meanwhile and for the line that names the one that ended the program.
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

// "doduv: ended by SIGTERM" (a real-time signal as kill -l names it, SIGRTMIN+6), then
// the clause and a line end, on standard error; async-signal-safe.
void reportEndingSignal(int sig, const char* clause) noexcept;

}  // namespace doduv
