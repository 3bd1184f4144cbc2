// The terminal's part in signals during a session: its restore, registered as an end step
// (ending/end_steps.h) so that every signal that ends the process puts the terminal back;
// a stop from outside restores it before stopping; a continue in the foreground gives the
// program its modes back; a resize is noted; in the background nothing touches the
// terminal. The handlers only write prepared bytes, never waiting long for a terminal that
// does not read, call tcsetattr and set flags; the repaint is the key loop's.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace doduv {

struct SignalRestore {
    int fd = -1;                // the terminal, for its modes
    int outFd = -1;             // where its bytes go, when not fd (standard output, without /dev/tty)
    struct termios before {};   // its modes before the session
    struct termios session {};  // the program's own modes
    std::string restoreBytes;   // back to how the terminal was: attributes, cursor, mouse, screen
    std::string resumeBytes;    // into the program's screen again: alternate screen, keypad, mouse
    std::string shapeBytes;     // the cursor's own shape back, sent too while noteCursorShaped says so
};

// Registers the restore and installs the handlers of stop, continue and resize; resize and
// continue are held outside waitMask(), so that they interrupt only the wait for a key and
// none is missed just before it. The ending signals' handlers must be armed already
// (armEndingSignals), so that none finds the terminal changed and nothing to put it back.
void armSignals(const SignalRestore& restore);
// The mask to wait for keys under (ppoll): the program's own, resize and continue let through.
const sigset_t& waitMask();
// Takes the restore back and puts those dispositions and the mask back, once the terminal
// is back as it was.
void disarmSignals();
// True once after each SIGCONT: the terminal shows something else and must be repainted.
bool takeContinued();
// True once after each SIGWINCH: the terminal's size must be read again.
bool takeResized();
// The first frame has been sent: from now on an end has a screen to leave.
void noteScreenShown();
// Whether the terminal's cursor may have a shape of the program's now, which the restore
// of an ending signal or a stop then puts back.
void noteCursorShaped(bool shaped);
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
