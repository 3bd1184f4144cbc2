// Signals during a terminal session: every signal that ends the process puts the
// terminal back first (and removes an unfinished save), a stop from outside restores it
// before stopping, and a continue gives the program its modes back. The handlers only
// write prepared bytes, never waiting long for a terminal that does not read, call
// tcsetattr and set a flag; the repaint is the key loop's.
#pragma once

#include <termios.h>

#include <string>

namespace doduv {

struct SignalRestore {
    int fd = -1;                // the terminal
    struct termios before {};   // its modes before the session
    struct termios session {};  // the program's own modes
    std::string restoreBytes;   // back to how the terminal was: attributes, cursor, screen
    std::string resumeBytes;    // into the program's screen again: alternate screen, keypad
};

// How signals were handled before the session; to be called before ncurses installs
// handlers of its own.
void recordSignalActions();
// Installs the handlers: a signal ignored when the program started stays ignored,
// except a fault of the program's own.
void armSignals(const SignalRestore& restore);
// The stop and continue handlers give way to what was there before; a stop or continue
// arriving from now on finds the terminal as ncurses leaves it. Before ncurses ends.
void disarmJobControl();
// All the rest, once the terminal is back as it was.
void disarmSignals();
// Run first by every ending signal's handler; it must be async-signal-safe.
void setEndingSignalCleanup(void (*cleanup)() noexcept);
// True once after each SIGCONT: the terminal shows something else and must be repainted.
bool takeContinued();
// Whether the program's process group owns the terminal, so it may draw there.
bool inForeground(int fd);
// Continued in the background (bg): stops again, as a read there would, until the shell
// gives the terminal back with fg.
void waitForForeground(int fd);

}  // namespace doduv
