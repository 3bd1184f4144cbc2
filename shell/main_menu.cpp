// The main menu: four entries on rows 10-16 of the "Main Menu" window, a bar over
// columns 27-53 that wraps, Enter to open an editor, and the ways to the quit prompt.
#include "shell/main_menu.h"

#include "base/pc_keys.h"
#include "editors/color_editor.h"
#include "editors/default_settings_editor.h"
#include "editors/filename_colors_editor.h"
#include "screen/bar_cursor.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "shell/quit_prompt.h"

namespace doduv {

namespace {
// The three rows numbers here, first 10, last 16 and step 2, must agree with the entries' rows and
// the switch cases in runMainMenu.
constexpr BarLayout menuBar{10, 16, 2, 27, 53, black, magenta};
constexpr int16_t boxInsideFirst = 26, boxInsideLast = 54;  // the box is columns 25-55
}  // namespace

// The result is key bytes for the menu loop to read as if typed, so a click takes the same path as
// the keyboard.
std::string mainMenuClickKeys(int16_t barRow, const MouseClick& click) {
    switch (click.button) {
        case MouseClick::Button::wheelUp: return extendedKey(scan::up);
        case MouseClick::Button::wheelDown: return extendedKey(scan::down);
        case MouseClick::Button::right: return {};
        case MouseClick::Button::left: break;
    }
    // The hit area is one column wider than the bar on each side: a click in column 26 or 54
    // counts, one on the frame at 25 or 55 does not.
    if (click.x < boxInsideFirst || click.x > boxInsideLast || !menuBar.holdsRow(click.y)) return {};
    // Enter comes last, so that the bar already stands on the clicked row when the loop acts on
    // it.
    return barKeys(menuBar, barRow, click.y) + char(keyEnter);
}

void runMainMenu(Program& p, EditedFile& file) {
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

    BarCursor bar(con, menuBar);
    // The lambda holds bar by reference and asks its row at each click, so bar must be declared
    // first and outlive this scope.
    const ClickKeysScope clicks(con, [&bar](const MouseClick& c) { return mainMenuClickKeys(bar.row(), c); });
    bool done = false;
    while (!done) {
        bar.highlight();
        for (const auto& e : entries)
            if (e.row == bar.row()) con.setFocus(centeredColumn(e.text), e.row);
        const uint8_t key = p.readUpperKey();
        // Leaves from whatever row the bar is on; done is set whether the answer was Y or N.
        if (key == keyEscape || key == 'Q') {
            askSaveOnQuit(p, file);
            done = true;
        } else if (key == keyEnter) {
            // The row picks the editor, and a row without a case, as 16 is, quits. The editors get
            // only p, so their changes reach the file through the quit prompt.
            switch (bar.row()) {
                case 10: editDefaults(p); break;
                case 12: editColors(p); break;
                case 14: editFilenameColors(p); break;
                default:
                    askSaveOnQuit(p, file);
                    done = true;
                    break;
            }
        } else {
            bar.move(key);
        }
    }
}

}  // namespace doduv
