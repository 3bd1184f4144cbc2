// The filename colours editor: the thirty extension entries as a 6 x 5 grid whose
// cursor cells are columns 13, 23, ..., 63 of rows 8-12, with edit, clear and help.
#pragma once

#include <cstdint>
#include <string>

#include "app/program.h"

namespace doduv {

void editFilenameColors(Program& p);
void drawFilenameColorsFrame(Program& p);
void drawExtensionGrid(Program& p);
// clear: C (empty the entry) rather than Enter (new text, then a colour).
void editExtEntry(Program& p, int16_t column, int16_t row, bool clear);
bool isValidExtension(const std::string& text);
void showFilenameColorsHelp(Program& p);

}  // namespace doduv
