#include "shell/startup.h"

#include "editors/sample_screen.h"
#include "screen/cell_helpers.h"
#include "settings/config_file.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"

namespace doduv {

int runProgram(Program& p, std::string& message) {
    Console& con = p.console;
    try {
        con.breakCheck(false);
        hideCursor(con);
        loadConfig(p);
        con.clearScreen();
        drawTitleScreen(p);
        sampleSizes(p);
        runMainMenu(p);
        showCursor(con);
        con.restoreStartColors();
        con.clearScreen();
        exitProgram(0);
    } catch (const ProgramExit& e) {
        message = e.message;
        return e.code;
    }
}

}  // namespace doduv
