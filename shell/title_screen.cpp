#include "shell/title_screen.h"

#include <string>

#include "screen/screen_text.h"

namespace doduv {

constexpr uint8_t shade = 177;  // ▒

void drawTitleScreen(Program& p) {
    Console& con = p.console;
    con.moveTo(1, 1);
    con.setBackColor(blue);
    con.setTextColor(lightGrey);
    // The 2000th shade fills the last cell, which scrolls: row 25 ends up blank.
    con.putText(std::string(screenWidth * screenHeight, char(shade)));
    con.moveTo(1, 1);
    con.setTextColor(white);
    con.putText(std::string(screenWidth, ' '));
    con.moveTo(1, 1);
    writeCentered(con, programTitle);
    con.moveTo(1, 25);
    writeCentered(con, "Press F1 For Help");
    p.saveScreen(p.backgroundSave);
}

}  // namespace doduv
