// The start-up and shut-down sequence of one run, with the notice about a new default
// file and the key that closes it.
#include "shell/startup.h"

#include "base/program_exit.h"
#include "editors/sample_screen.h"
#include "screen/cell_helpers.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"
#include "storage/config_file.h"

namespace doduv {

namespace {

// Written from wherever the cursor stands, in the start-up colours, before the
// screen is first cleared: rows follow the cursor, columns come from centring.
void showNewFileNotice(Console& con) {
    con.restoreStartColors();
    con.putLine("");
    con.putLine("");
    writeCentered(con, "A Default Configuration File (VX.CFG) Has Been Created In The Current");
    con.putLine("");
    writeCentered(con, " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory ");
    con.putLine("");
    writeCentered(con, "That Is Located In Your PATH Statement.");
    con.putLine("");
}

}  // namespace

void loadSettings(Program& p) {
    LoadedConfig loaded = p.namedConfig ? std::move(*p.namedConfig) : loadConfig(*p.files);
    p.namedConfig.reset();
    if (loaded.created) {
        showNewFileNotice(p.console);
        const ClickKeysScope clicks(p.console, closingClickKeys);
        p.lastKey = p.console.readKeyByte();
    }
    p.configPath = std::move(loaded.path);
    p.configAsRead = std::move(loaded.asRead);
    p.settings = loaded.settings;
}

int runProgram(Program& p, std::string& message) {
    Console& con = p.console;
    int code = 0;
    try {
        con.breakCheck(false);
        hideCursor(con);
        loadSettings(p);
        const Settings loaded = p.settings;
        con.terminal().watchUnsavedChanges([&p, loaded] { return p.settings != loaded; });
        con.clearScreen();
        drawTitleScreen(p);
        sampleSizes(p);
        runMainMenu(p);
        showCursor(con);
        con.restoreStartColors();
        con.clearScreen();
        if (!p.saveNote.empty()) message = "doduv: " + p.saveNote;
    } catch (const ProgramExit& e) {
        message = e.message;
        code = e.code;
    }
    con.terminal().watchUnsavedChanges(nullptr);
    return code;
}

}  // namespace doduv
