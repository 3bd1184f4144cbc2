#pragma once

#include "shell/program.h"

namespace doduv {

void editFilenameColors(Program& p);

}  // namespace doduv
