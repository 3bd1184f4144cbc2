#pragma once

#include "shell/program.h"

namespace doduv {

// The six random sample file sizes and their total, drawn once per run.
void sampleSizes(Program& p);

}  // namespace doduv
