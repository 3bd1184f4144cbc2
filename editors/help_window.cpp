// The editors' help windows, and the hint on row 25 a click opens them by.
#include "editors/help_window.h"

#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"

namespace doduv {

void showHelpWindow(Program& p, int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::initializer_list<HelpLine> lines) {
    Console& con = p.console;
    p.saveScreen(p.popupSave);
    drawBox(con, doubleFrame, x1, y1, x2, y2, {white, lightGrey, yellow}, "Help", true, true);
    con.setBackColor(lightGrey);
    con.setTextColor(black);
    // lines must hold at least one line, as the first is read without a test. The focus goes to
    // where that line's text starts.
    const HelpLine& first = *lines.begin();
    con.setFocus(first.column == 0 ? centeredColumn(first.text) : first.column, first.row);
    for (const HelpLine& line : lines) {
        // Screen columns count from 1, so 0 is free to mean centred.
        if (line.column == 0) {
            con.moveTo(1, line.row);
            writeCentered(con, line.text);
        } else {
            con.moveTo(line.column, line.row);
            con.putText(line.text);
        }
    }
    // Set only once the window is drawn, and still in force during the read, so a click can end
    // the wait just as a key does.
    const ClickKeysScope clicks(con, closingClickKeys);
    p.lastKey = con.readKeyByte();
    p.restoreScreen(p.popupSave, true);
}

bool onHelpHint(const MouseClick& click) {
    return click.button == MouseClick::Button::left && click.y == 25 && click.x >= 32 && click.x <= 48;
}

}  // namespace doduv
