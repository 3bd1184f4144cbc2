// The start-up and shut-down sequence of one run.
#pragma once

#include "app/program.h"

namespace doduv {

// Runs the program to its end and returns the exit code; a stop's one-line report,
// if any, goes into message for the caller to print once the terminal is back.
int runProgram(Program& p, std::string& message);

}  // namespace doduv
