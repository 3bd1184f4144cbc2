// VX.CFG: finding it, reading its 86 lines into the settings record, creating the
// default file, and writing the record back.
#pragma once

#include "shell/program.h"

namespace doduv {

void loadConfig(Program& p);
void saveConfig(Program& p);

}  // namespace doduv
