// The signals whose default action ends the process, and the one handler that ends the
// program on them once the end steps (end_steps.h) have run: no half-made file left, the
// terminal put back, the user's unsaved version kept. Of two kinds: the ending signals, sent
// from outside, which a step that must not be cut in two holds off meanwhile; and the fault
// signals, raised by a fault of the program itself, which cannot wait and are never held.
#pragma once

#include <signal.h>

namespace doduv {

// The ending signals: TERM, HUP, INT, QUIT, USR1, USR2, PIPE, ALRM, VTALRM, PROF, XCPU, IO,
// PWR, STKFLT and the real-time signals. SIGXFSZ is not one of them: main() ignores it, so a
// write past the file size limit fails instead. (The fault signals: ABRT, SEGV, BUS, FPE,
// ILL, TRAP, SYS.)
sigset_t endingSignalSet();

// Holds the ending signals while a file is made or renamed and recorded or forgotten, or a
// copy of unsaved changes is written, so that no handler falls between two steps.
class EndingSignalsHeld {
   public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

   private:
    sigset_t saved_;
};

// From now on every ending or fault signal runs the end steps, says in one line what ended
// the program when they kept changes aside, and then ends it as the signal would have. A
// signal ignored when the program started stays ignored (nohup), unless it is a fault.
// Once: later calls change nothing.
void armEndingSignals();

// "doduv: ended by SIGTERM" (a real-time signal as kill -l names it, SIGRTMIN+6), then
// the clause and a line end, on standard error; async-signal-safe.
void reportEndingSignal(int sig, const char* clause) noexcept;

}  // namespace doduv
