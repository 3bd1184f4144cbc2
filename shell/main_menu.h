#pragma once

#include "app/program.h"

namespace doduv {

// Returns once the quit prompt has been answered.
void runMainMenu(Program& p);

}  // namespace doduv
