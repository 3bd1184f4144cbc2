// The terminfo entry of the terminal in use, read once: checked that it can drive the
// screen, and the strings of the session itself (alternate screen, keypad, cursor, mouse,
// the clear at the end) and of the keys, as the key decoder and the session need them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal_device.h"

namespace doduv {

struct TerminalEntry {
    std::string enterScreen, leaveScreen;  // smcup, rmcup: the alternate screen
    std::string keypadOn, keypadOff;       // smkx, rmkx
    std::string showCursor;                // cnorm
    std::string colorsOff, attrsOff;       // op, sgr0
    std::string clearAll;                  // clear, or home then ed; empty when it has neither
    std::string mouseOn, mouseOff;         // button tracking, empty without mouse support
    int colors = 0;                        // 0, 8 or 16: how the palette is shown
    TerminalSize size;                     // lines and cols, for a kernel that says nothing
};

// Loads TERM's entry for the terminal on fd and keeps it for the run (the writer's strings
// come from it too); throws TerminalError, its text escaped, when it cannot be had or used.
TerminalEntry loadTerminalEntry(const char* term, int fd);
// Each key string of the loaded entry that starts with Escape, without the Escape, and the
// PC key bytes it stands for (empty: a key with no PC equivalent, to be ignored), sorted.
// Only key reading needs them, so they are made once the first frame is out.
std::vector<std::pair<std::string, std::string>> terminalKeyStrings();
// Lets the entry go at the end of the session.
void releaseTerminalEntry();

}  // namespace doduv
