#pragma once

#include "shell/program.h"

namespace doduv {

void editDefaults(Program& p);

}  // namespace doduv
