// --print, --get, --set and --check: the settings file read, changed and checked from a
// script, with no terminal at all. Only --set writes, through the same safe save as
// the editor's, and it alone creates the default file when the search finds none.
#pragma once

#include <cstdio>

#include "commands/command_line.h"
#include "storage/file_layer.h"

namespace doduv {

// Runs a command of one of those four modes. Values go to out; every report, one line
// each, to err. Returns the exit code.
int runSettingsCommand(const CommandLine& c, std::FILE* out, std::FILE* err, FileLayer& files = systemFiles());

}  // namespace doduv
