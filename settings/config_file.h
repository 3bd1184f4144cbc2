// VX.CFG: finding it, reading its 86 lines into the settings record, creating the
// default file, and writing the record back.
#pragma once

#include "settings/file_layer.h"
#include "app/program.h"

namespace doduv {

inline constexpr const char* configFileName = "VX.CFG";

void loadConfig(Program& p);
void saveConfig(Program& p);

// The same through a chosen file layer, so tests can make a single call fail.
void loadConfig(Program& p, FileLayer& files);
void saveConfig(Program& p, FileLayer& files);

}  // namespace doduv
