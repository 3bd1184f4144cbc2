// How the program stops on a failure: an exit thrown up to main, so that every destructor
// on the way (the terminal session first of all) puts things back before the process
// ends, with its code from exit_codes.h and its one line for standard error.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ending/exit_codes.h"

namespace doduv {

struct ProgramExit {
    int code;
    std::string message;  // one line for standard error, empty on an ordinary end
};

[[noreturn]] void failProgram(int code, std::string message);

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
