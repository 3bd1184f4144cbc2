// "VX Colors": the seven screen colours of the lister over a live sample screen,
// the "Change Colors" window naming the current item, and its help window.
#pragma once

#include <string>

#include "editors/program.h"
#include "screen/mouse_click.h"

namespace doduv {

void editColors(Program& p);
void showColorsHelp(Program& p);

// What a click stands for: on the item's name in "Change Colors" (columns 30-50 of row
// 20) the left button Right, the right button Left; the wheel anywhere Up or Down; the
// hint on row 25 F1; anything else nothing.
std::string colorsClickKeys(const MouseClick& click);

}  // namespace doduv
