// The terminal's own strings for the screen writer, read from terminfo once the curses
// session is set up, and the one write() that sends a frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/screen_writer.h"

namespace doduv {

// Whether a parameterised terminfo string uses its parameters only as numbers, and none
// past the first count: %s or %l would take a number the program passes for the address
// of a string. Such a capability is as good as missing.
bool takesOnlyNumbers(std::string_view cap, int count);
// The current terminal has the named capability, and it takes count numbers.
bool hasNumericCap(const char* name, int count);

// Reads the current terminal's capabilities; fd is the terminal, for its output flags.
TerminalCaps terminfoCaps(int fd, int colors);

// The strings of a named terminal type, outside any curses session (for measurements);
// empty when terminfo has no such entry.
std::optional<TerminalCaps> terminfoCapsFor(const std::string& term, int colors);

// Sends all of bytes in as few write() calls as the kernel allows (one, in practice).
// Never reports: a terminal that takes nothing is gone, and the next key read says so.
void sendToTerminal(int fd, std::string_view bytes);

}  // namespace doduv
