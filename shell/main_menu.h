// The main menu, and what a click on it stands for.
#pragma once

#include <cstdint>
#include <string>

#include "editors/program.h"
#include "screen/mouse_click.h"
#include "shell/edited_file.h"

namespace doduv {

// Returns once the quit prompt has been answered; a Y saves the record to file.
void runMainMenu(Program& p, EditedFile& file);

// What a click stands for on the main menu with the bar on barRow: on an entry's row
// inside the box (columns 26-54 of rows 10, 12, 14, 16), the arrows to it and Enter;
// the wheel anywhere, Up or Down; anything else nothing.
std::string mainMenuClickKeys(int16_t barRow, const MouseClick& click);

}  // namespace doduv
