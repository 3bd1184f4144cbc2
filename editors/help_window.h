// The editors' help windows: a double-framed "Help" box in white on light grey,
// black lines of text, closed by the next key byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "editors/program.h"
#include "screen/mouse_click.h"

namespace doduv {

struct HelpLine {
    int16_t row;
    std::string_view text;
    int16_t column = 0;  // 0: centred on the row
};

// Saves the screen under it into popupSave and puts it back after the key. The key goes
// into lastKey as read: the second byte of a two-byte key is left for the editor's loop.
// A click closes it as a key would, and reaches nothing under it.
void showHelpWindow(Program& p, int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::initializer_list<HelpLine> lines);

// A left click on the title screen's "Press F1 For Help", columns 32-48 of row 25, which
// shows under every editor: where F1 acts, the click stands for F1.
bool onHelpHint(const MouseClick& click);

}  // namespace doduv
