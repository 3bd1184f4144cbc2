// Signals during a terminal session: every signal that ends the process puts the
// terminal back first (and removes an unfinished save, then keeps unsaved changes), a stop
// from outside restores it before stopping, a continue in the foreground gives the program
// its modes back, and a resize is noted; in the background nothing touches the terminal.
// The handlers only write prepared bytes, never waiting long for a terminal that does not
// read, call tcsetattr and set flags; the repaint is the key loop's.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace doduv {

struct SignalRestore {
    int fd = -1;                // the terminal, for its modes; -1 for a run without one
    int outFd = -1;             // where its bytes go, when not fd (standard output, without /dev/tty)
    struct termios before {};   // its modes before the session
    struct termios session {};  // the program's own modes
    std::string restoreBytes;   // back to how the terminal was: attributes, cursor, mouse, screen
    std::string resumeBytes;    // into the program's screen again: alternate screen, keypad, mouse
};

// Installs the handlers, reading each signal's old disposition as it sets the new one: a
// signal ignored when the program started stays ignored, except a fault of the program's
// own. With a terminal, resize and continue are held outside waitMask(), so that they
// interrupt only the wait for a key and none is missed just before it.
void armSignals(const SignalRestore& restore);
// The mask to wait for keys under (ppoll): the program's own, resize and continue let through.
const sigset_t& waitMask();
// Puts every disposition and the mask back, once the terminal is back as it was.
void disarmSignals();
// Run first by every ending signal's handler; it must be async-signal-safe.
void setEndingSignalCleanup(void (*cleanup)() noexcept);
// Run by every ending signal's handler once the terminal is back, with the signal, so that
// what it writes is the last the user sees; async-signal-safe, and quick.
void setEndingSignalAfterRestore(void (*afterRestore)(int sig) noexcept);
// The terminal back as an ending signal leaves it, once, from wherever the program must
// stop at once; async-signal-safe, and allocates nothing.
void restoreTerminalAtOnce();
// True once after each SIGCONT: the terminal shows something else and must be repainted.
bool takeContinued();
// True once after each SIGWINCH: the terminal's size must be read again.
bool takeResized();
// The first frame has been sent: from now on an end has a screen to leave.
void noteScreenShown();
// The terminal is in the program's modes: false from a stop until the continue in the
// foreground that gives them back. Frames wait while it is false.
bool sessionActive();
// Whether the program's process group owns the terminal, so it may draw there (always, on
// a terminal that is no process's controlling one).
bool inForeground(int fd);
// Continued in the background (bg): waits, running, so that a signal that ends the program
// ends it there, until the shell gives the terminal back with fg, then takes the program's
// modes again and notes a continue, so the screen is repainted whole. False when the
// terminal is gone (hung up) meanwhile.
bool waitForForeground(int fd);

}  // namespace doduv
