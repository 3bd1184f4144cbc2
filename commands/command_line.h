// The command line: the mode (the editor, or one of the settings commands that run
// without a terminal), its operands, and the usage and help texts that describe them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace doduv {

enum class Mode { edit, print, get, set, check, help, version };

struct CommandLine {
    Mode mode = Mode::edit;
    bool json = false;               // --print's other form
    std::string name;                // --get's setting
    std::vector<std::string> pairs;  // --set's NAME=VALUE arguments, in order
    std::optional<std::string> file;
    bool mouse = true;        // the editor answers clicks; --no-mouse leaves them to the terminal
    bool showCursor = false;  // the editor shows the cursor on the focus, where it always stands
};

// A usage error: its one line, without "doduv: " and without the usage.
struct UsageError {
    std::string problem;
};

extern const char* const usageText;  // one line per mode, each ending in '\n'
extern const char* const helpText;   // what --help prints after the usage

// Options are taken anywhere until "--". With --set, an argument holding '=' is a pair and
// the one without is FILE; after "--" every argument is FILE.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, UsageError& error);

}  // namespace doduv
