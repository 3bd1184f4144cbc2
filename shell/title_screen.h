#pragma once

#include "editors/program.h"

namespace doduv {

// The version comes from project() in CMakeLists.txt, which every target is built with.
inline constexpr const char* programVersion = DODUV_VERSION;
inline constexpr const char* programTitle = "VX Configuration Program v" DODUV_VERSION;

// The screen behind every other one; its finished copy goes into backgroundSave.
void drawTitleScreen(Program& p);

}  // namespace doduv
