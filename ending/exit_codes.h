// Every exit code the program gives by name: one row each, its name, its number and what
// it means. The man page's EXIT STATUS lists the same numbers (a test holds it to this
// table). Besides these, a failed call on a file or on standard output ends with its
// errno, which the one-line report names, and a death by signal n is 128 + n to the shell.
#pragma once

#include <cerrno>
#include <string_view>

namespace doduv {

struct ExitCode {
    std::string_view name;
    int number;
    std::string_view meaning;
};

// Where a code is an errno, it is the one the failure is also told by, so a report's
// "(error N)" and the exit code agree.
// clang-format off
inline constexpr ExitCode exitCodes[] = {
    {"ordinaryEnd",          0,      "an ordinary end, saved or not; a settings command done"},
    {"valuesOutsideDomains", 1,      "--check: values no editor makes, or line ends other than CR LF"},
    {"noUsableTerminalExit", 1,      "no terminal to run in, one it cannot drive, or one too small that was left"},
    {"usageExit",            2,      "a bad command-line argument"},
    {"refusedSetting",       2,      "a setting's name or value refused by --get or --set; nothing written"},
    {"configMissing",        ENOENT, "a FILE named that does not exist, or no VX.CFG found where none may be made"},
    {"terminalClosed",       EIO,    "the terminal went away while the program ran"},
    // The errno a try for a lock answers while another holds it.
    {"lockTimedOut",         EAGAIN, "another program held the file's lock for the whole wait"},
    {"outOfMemoryExit",      ENOMEM, "memory ran out"},
    {"plantedLinkRefused",   EACCES, "VX.CFG reached through a link another user planted in a shared directory"},
    {"beyondReadLimit",      EFBIG,  "the file's first MiB holds neither the end of line 86 nor its own end"},
    // No errno has this number on Linux, so it cannot be mistaken for a failure of the file system.
    {"fileChangedSinceRead", 41,     "VX.CFG changed since it was read; it is left as it is"},
    // Nor this one.
    {"pathNotPrintable",     58,     "--which: the path found holds a control character, so it is not printed"},
    {"internalErrorExit",    70,     "a fault of the program itself, never of its input or its environment"},
    {"malformedNumber",      106,    "a number line of VX.CFG that holds no number"},
};
// clang-format on

// The number of the row named; a name no row has does not compile.
consteval int exitCode(std::string_view name) {
    for (const ExitCode& c : exitCodes)
        if (c.name == name) return c.number;
    throw "no exit code of that name";
}

inline constexpr int valuesOutsideDomains = exitCode("valuesOutsideDomains");
inline constexpr int noUsableTerminalExit = exitCode("noUsableTerminalExit");
inline constexpr int usageExit = exitCode("usageExit");
inline constexpr int refusedSetting = exitCode("refusedSetting");
inline constexpr int configMissing = exitCode("configMissing");
inline constexpr int terminalClosed = exitCode("terminalClosed");
inline constexpr int lockTimedOut = exitCode("lockTimedOut");
inline constexpr int outOfMemoryExit = exitCode("outOfMemoryExit");
inline constexpr int plantedLinkRefused = exitCode("plantedLinkRefused");
inline constexpr int beyondReadLimit = exitCode("beyondReadLimit");
inline constexpr int fileChangedSinceRead = exitCode("fileChangedSinceRead");
inline constexpr int pathNotPrintable = exitCode("pathNotPrintable");
inline constexpr int internalErrorExit = exitCode("internalErrorExit");
inline constexpr int malformedNumber = exitCode("malformedNumber");

}  // namespace doduv
