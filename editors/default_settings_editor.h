// "VX Defaults": the nine default settings of the lister in one window, a bar
// over the values on rows 9-17, and its help window.
#pragma once

#include "app/program.h"

namespace doduv {

void editDefaults(Program& p);
void showDefaultsHelp(Program& p);

}  // namespace doduv
