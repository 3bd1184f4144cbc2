#pragma once

#include "app/program.h"

namespace doduv {

inline constexpr const char* programTitle = "VX Configuration Program v1.05";

// The screen behind every other one; its finished copy goes into backgroundSave.
void drawTitleScreen(Program& p);

}  // namespace doduv
