// The command line: the mode (the editor, or one of the commands that run without a
// terminal), its operands, and the one table of options that the parser, --help and the
// shell completion scripts all read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace doduv {

enum class Mode { edit, print, get, set, check, which, completion, help, version };

struct CommandLine {
    Mode mode = Mode::edit;
    bool json = false;               // --print's other form; with --set, --diff's
    bool diff = false;               // --set says what it changed
    bool dryRun = false;             // --set says what it would change, and writes nothing
    bool force = false;              // --set takes any value a file can hold
    bool noMouse = false;            // the editor leaves clicks to the terminal
    std::string name;                // --get's setting
    std::string shell;               // --completion's
    std::vector<std::string> pairs;  // --set's NAME=VALUE arguments, in order
    std::optional<std::string> file;
    bool showCursor = false;  // the editor shows the cursor on the focus, where it always stands
};

// A usage error: its one line, without "doduv: " and without the usage.
struct UsageError {
    std::string problem;
};

// What the words after an option are, for the parser and the completion scripts.
enum class OptionArgument {
    none,
    settingName,  // the next word: --get's NAME
    shellName,    // the next word: --completion's SHELL
    pairs,        // every operand holding '=' from here on: --set's NAME=VALUE...
};

// Whether a mode works on a FILE (the one named, or the one the search finds).
constexpr bool takesFile(Mode m) {
    return m != Mode::which && m != Mode::completion && m != Mode::help && m != Mode::version;
}

using ModeSet = unsigned;
constexpr ModeSet modeBit(Mode m) { return 1u << unsigned(m); }

// One row per option, in the order --help lists them. A mode option sets the mode; a
// qualifier sets its flag and goes with the modes of goesWith; "--" ends the options.
struct Option {
    const char* shortName = nullptr;
    const char* longName = "";
    std::optional<Mode> mode = std::nullopt;
    bool CommandLine::*flag = nullptr;
    ModeSet goesWith = 0;
    const char* goesWithText = nullptr;  // after "--x goes ", when given with another mode
    OptionArgument argument = OptionArgument::none;
    const char* argumentName = nullptr;  // in --help: "NAME", "NAME=VALUE..."
    const char* help = "";               // its lines in --help, '\n' between them; the first says what it does
};

std::span<const Option> commandLineOptions();

extern const char* const usageText;  // a line per form of each mode, each ending in '\n'
// What --help prints after the usage: the options from the table, the setting names
// from the table of settings, examples.
std::string helpText();

// Options are taken anywhere until "--". With --set, an argument holding '=' is a pair and
// the one without is FILE; after "--" every argument is FILE.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, UsageError& error);

}  // namespace doduv
