#pragma once

#include "shell/program.h"

namespace doduv {

void editColors(Program& p);

}  // namespace doduv
