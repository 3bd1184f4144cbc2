// How the program stops: an exit thrown up to main, so that every destructor on the
// way (the terminal session first of all) puts things back before the process ends.
#pragma once

#include <string>
#include <string_view>

namespace doduv {

// A fault of the program itself, never of its input or its environment.
constexpr int internalErrorExit = 70;
// No terminal the program can run in: none at all, one it cannot drive, or one too small
// for the screen that the user left.
constexpr int noUsableTerminalExit = 1;

struct ProgramExit {
    int code;
    std::string message;  // one line for standard error, empty on an ordinary end
};

[[noreturn]] void exitProgram(int code);
[[noreturn]] void failProgram(int code, std::string message);
// The text with control bytes and bytes that are not UTF-8 written as escapes (\n, \x1b),
// so that a report stays one line and sends nothing raw to the terminal.
std::string escapedForReport(std::string_view text);

// The one-line report every stop with an error code gives: "doduv: <what> (error <code>)",
// what escaped.
[[noreturn]] void failWithCode(int code, const std::string& what);
// "doduv: internal error: <what>", exit code 70, what escaped.
[[noreturn]] void failInternal(const std::string& what);

}  // namespace doduv
