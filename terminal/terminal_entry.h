// The terminfo reader: the entry of the terminal in use, loaded once and read in one pass
// into one TerminalEntry, the session's part (alternate screen, keypad, cursor, mouse, the
// clear at the end, colours, size) beside the screen writer's (moves, pen, character set),
// and the entry's key strings with the PC keys they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/screen_writer_caps.h"
#include "terminal/terminal_device.h"

namespace doduv {

// What the session sends itself, every string with its padding resolved; an empty one: the
// terminal has no such capability.
struct SessionCaps {
    std::string enterScreen, leaveScreen;  // smcup, rmcup: the alternate screen
    std::string keypadOn, keypadOff;       // smkx, rmkx
    std::string showCursor;                // cnorm
    std::string ownCursor;                 // Se, where the entry can also shape the cursor (Ss)
    std::string colorsOff, attrsOff;       // op, sgr0
    std::string clearAll;                  // clear, or home then ed; empty when it has neither
    std::string mouseOn, mouseOff;         // button tracking, empty without mouse support
    int colors = 0;                        // 0, 8 or 16: how the palette is shown
    TerminalSize size;                     // lines and cols, for a kernel that says nothing
};

// All the program takes from the entry: the session keeps its part, the screen writer takes
// its own whole when it is made (its parameterised strings are made from the loaded entry as
// they are needed).
struct TerminalEntry {
    SessionCaps session;
    TerminalCaps writer;
};

// Loads TERM's entry for the terminal on fd and keeps it for the run; throws TerminalError,
// its text escaped, when it cannot be had or used.
TerminalEntry loadTerminalEntry(const char* term, int fd);
// The entry of a named terminal type outside any session (for measurements and tests), read
// as the session reads its own; nullopt when terminfo has none. Every entry read stays
// loaded, since the writer's part points into it.
std::optional<TerminalEntry> terminalEntryFor(const std::string& term);
// Each key string of the loaded entry that starts with Escape, without the Escape, and the
// PC key bytes it stands for (empty: a key with no PC equivalent, to be ignored), sorted.
// Only key reading needs them, so they are made once the first frame is out.
std::vector<std::pair<std::string, std::string>> terminalKeyStrings();
// Lets the entry go at the end of the session.
void releaseTerminalEntry();

// Whether a parameterised terminfo string uses its parameters only as numbers, and none
// past the first count: %s or %l would take a number the program passes for the address
// of a string. Such a capability is as good as missing.
bool takesOnlyNumbers(std::string_view cap, int count);
// Whether a colour string (setaf, setab) gives ESC [ digits and semicolons m for every colour
// number, seen from the string alone: fixed digits around one %p1%d, or xterm's 256-colour form.
bool sgrForEveryColor(std::string_view cap);

}  // namespace doduv
