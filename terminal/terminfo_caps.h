// The terminal's own strings for the screen writer, read from terminfo once the curses
// session is set up.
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
// Whether a colour string (setaf, setab) gives ESC [ digits and semicolons m for every colour
// number, seen from the string alone: fixed digits around one %p1%d, or xterm's 256-colour form.
bool sgrForEveryColor(std::string_view cap);

// The current entry's named string with its padding resolved; empty when it has none.
std::string terminfoString(const char* name);
// A string made from the entry's (tiparm's result) with its padding resolved.
std::string withPadding(const char* s);

// Reads the current terminal's capabilities; fd is the terminal, for its output flags.
TerminalCaps terminfoCaps(int fd, int colors);

// The strings of a named terminal type, outside any curses session (for measurements);
// empty when terminfo has no such entry.
std::optional<TerminalCaps> terminfoCapsFor(const std::string& term, int colors);

}  // namespace doduv
