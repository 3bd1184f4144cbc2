// The start-up and shut-down sequence of one run.
#pragma once

#include "app/program.h"

namespace doduv {

// Fills the settings and configPath from VX.CFG (or from the file already read for the
// command line); when the default file had to be made, tells the user so and waits for
// a key first.
void loadSettings(Program& p);

// Runs the program to its end and returns the exit code; a stop's one-line report, or
// on an ordinary end the save's note, if any, goes into message for the caller to print
// once the terminal is back.
int runProgram(Program& p, std::string& message);

}  // namespace doduv
