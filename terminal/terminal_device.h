// The terminal as a device: which descriptors reach it, its modes before the session and
// the program's own, its size, and the writes that send bytes to it. No terminfo here.
#pragma once

#include <termios.h>

#include <stdexcept>
#include <string>

namespace doduv {

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TerminalDevice {
    int in = -1, out = -1;  // one descriptor for both when it is /dev/tty
    // /dev/tty is the controlling terminal: job control and its signals apply. Without one
    // (setsid, su -c) standard input and output are the terminal, and nothing stops the program.
    bool controlling = true;
    struct termios before {};   // the modes as the program found them
    struct termios session {};  // raw, no echo, no signals or flow control from keys

    // The controlling terminal, else standard input and output when both are terminals;
    // throws TerminalError when there is neither.
    static TerminalDevice open();
    // Reads the modes before, and works out the session's from them.
    void readModes();
    // Into the session's modes.
    void enterSessionModes();
    // Closes what open() opened (standard streams it only duplicated stay open).
    void close();
};

struct TerminalSize {
    int cols = 0, rows = 0;
};
// The size the kernel gives, LINES and COLUMNS overriding it where each is a positive number,
// fallback where neither says. Throws TerminalError for a value beyond any terminal.
TerminalSize terminalSize(int fd, TerminalSize fallback);

// All of the bytes, unless the terminal takes none of them for a fifth of a second: a
// terminal that does not read must not keep the program from ending. Async-signal-safe.
void sendBounded(int fd, const char* bytes, size_t length);

}  // namespace doduv
