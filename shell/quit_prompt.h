// The quit prompt over the main menu.
#pragma once

#include "editors/program.h"
#include "shell/edited_file.h"

namespace doduv {

// "Save Changes?": Y writes the settings to file, N does not; either answer ends the menu.
void askSaveOnQuit(Program& p, EditedFile& file);
// Reads until Y or N (either case); every other key is ignored, and no click stands for
// any key here. lastKey is left alone.
bool askYesNo(Program& p);

}  // namespace doduv
