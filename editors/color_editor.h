// "VX Colors": the seven screen colours of the lister over a live sample screen,
// the "Change Colors" window naming the current item, and its help window.
#pragma once

#include "app/program.h"

namespace doduv {

void editColors(Program& p);
void showColorsHelp(Program& p);

}  // namespace doduv
