// "VX Defaults": the nine default settings of the lister in one window, a bar
// over the values on rows 9-17, and its help window.
#pragma once

#include <cstdint>
#include <string>

#include "editors/program.h"
#include "screen/mouse_click.h"

namespace doduv {

void editDefaults(Program& p);
void showDefaultsHelp(Program& p);

// What a click stands for with the bar on barRow. Inside the window (columns 17-63 of
// rows 9-17): a left click on another row the arrows to it, on the bar's value cells
// (columns 47-60) Right; a right click on those cells Left. The wheel anywhere Up or
// Down; the hint on row 25 F1; anything else nothing.
std::string defaultsClickKeys(int16_t barRow, const MouseClick& click);

}  // namespace doduv
