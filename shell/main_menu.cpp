// The main menu: four entries on rows 10-16 of the "Main Menu" window, a bar over
// columns 27-53 that wraps, Enter to open an editor, and the ways to the quit prompt.
#include "shell/main_menu.h"

#include "editors/color_editor.h"
#include "editors/default_settings_editor.h"
#include "editors/filename_colors_editor.h"
#include "screen/boxes.h"
#include "screen/cell_helpers.h"
#include "screen/pc_keys.h"
#include "screen/screen_text.h"
#include "shell/quit_prompt.h"

namespace doduv {

namespace {
constexpr int16_t firstRow = 10, lastRow = 16, barFirst = 27, barLast = 53;
}

void runMainMenu(Program& p) {
    Console& con = p.console;
    drawBox(con, doubleFrame, 25, 8, 55, 18, {lightMagenta, magenta, yellow}, "Main Menu", true, true);
    con.setBackColor(magenta);
    con.setTextColor(black);
    const struct {
        int16_t row;
        const char* text;
    } entries[] = {{10, "VX Defaults"}, {12, "VX Colors"}, {14, "Filename Colors"}, {16, "Quit"}};
    for (const auto& e : entries) {
        con.moveTo(1, e.row);
        writeCentered(con, e.text);
    }

    int16_t row = firstRow;
    bool done = false;
    while (!done) {
        highlightBar(con, row, barFirst, barLast);
        const uint8_t key = p.readUpperKey();
        if (key == keyEscape || key == 'Q') {
            askSaveOnQuit(p);
            done = true;
        } else if (key == keyEnter) {
            switch (row) {
                case 10: editDefaults(p); break;
                case 12: editColors(p); break;
                case 14: editFilenameColors(p); break;
                default:
                    askSaveOnQuit(p);
                    done = true;
                    break;
            }
        } else if (keyUp(key)) {
            unhighlightBar(con, row, barFirst, barLast, black, magenta);
            row = row == firstRow ? lastRow : int16_t(row - 2);
        } else if (keyDown(key)) {
            unhighlightBar(con, row, barFirst, barLast, black, magenta);
            row = row == lastRow ? firstRow : int16_t(row + 2);
        }
    }
}

}  // namespace doduv
