// How the program stops on a failure: an exit thrown up to main, so that every destructor
// on the way (the terminal session first of all) puts things back before the process
// ends; and the one escaping every report's outside text goes through.
#pragma once

#include <cstddef>
#include <initializer_list>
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

[[noreturn]] void failProgram(int code, std::string message);
// The text with control bytes and bytes that are not UTF-8 written as escapes (\n, \x1b),
// and so are the characters that reorder or break a line (U+202E as \u202e), so that a
// report stays one line, reads in its own order and sends nothing raw to the terminal.
// Every outside text a report holds (a value, a name, a path, TERM) goes through it.
std::string escapedForReport(std::string_view text);

// About this many characters of an outside value are quoted in a report; the rest is cut.
constexpr size_t reportValueMax = 60;
// The value in double quotes, escaped as above and with \" and \\ for the quote and the
// backslash; past reportValueMax characters it is cut, and "..." follows the closing quote.
std::string quotedForReport(std::string_view value);

// The one-line report every stop with an error code gives: "doduv: <what> (error <code>)",
// what escaped.
[[noreturn]] void failWithCode(int code, const std::string& what);
// "doduv: internal error: <what>", exit code 70, what escaped.
[[noreturn]] void failInternal(const std::string& what);

// The report with a clause added to what it says: before the " (error <code>)" that
// failWithCode ends it with, else at its end.
std::string reportWithClause(const std::string& report, int code, std::string_view clause);

// The pieces one after another on standard error, through write(2) alone: the reports of
// stops that may allocate nothing (a signal's handler, memory run out).
void writeReportAtOnce(std::initializer_list<std::string_view> pieces) noexcept;

}  // namespace doduv
