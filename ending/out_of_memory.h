// Running out of memory anywhere ends the program with one line and exit code 12
// (ENOMEM), never with an abort. A reserve taken at start-up is given back at the
// first failure, so that the std::bad_alloc thrown then can be caught in main and
// unwound through every destructor; should memory run out once more, or no exception
// be had at all, the program stops at once with the same line.
#pragma once

namespace doduv {

// Takes the reserve and installs the handlers. A stop that cannot unwind runs the end steps
// first (end_steps.h), as an ending signal does, and the report adds their clause.
void armOutOfMemoryStop();

// "doduv: out of memory (error 12)" on standard error, the clause before the code
// ("doduv: out of memory; your changes are in ... (error 12)"), needing no memory itself.
void reportOutOfMemory(const char* clause = "") noexcept;

}  // namespace doduv
