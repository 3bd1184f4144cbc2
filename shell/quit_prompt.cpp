// The quit prompt, "Save Changes?", which only Y or N answers.
#include "shell/quit_prompt.h"

#include <string>

#include "config/config_file.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"

namespace doduv {

namespace {

// On row 25, over the title screen's hint, in its colours, until the program ends; keys
// typed meanwhile are dropped at the end rather than run by the shell.
void showWaitForLock(Console& con) {
    con.setBackColor(blue);
    con.setTextColor(white);
    con.moveTo(1, 25);
    writeCentered(con, "Waiting Up To " + std::to_string(lockWaitSeconds) + " Seconds For Another Program's Lock");
    con.terminal().show(con);
    con.terminal().dropTypeaheadAtEnd();
}

}  // namespace

void askSaveOnQuit(Program& p, EditedFile& file) {
    Console& con = p.console;
    p.saveScreen(p.menuSave);
    drawBox(con, singleFrame, 25, 12, 55, 14, {lightGreen, green, yellow}, "Quit", true, true);
    con.setBackColor(green);
    con.setTextColor(white);
    con.moveTo(34, 13);
    con.putText("Save Changes?");
    con.setFocus(34, 13);
    if (askYesNo(p))
        file.saveNote = saveConfig(file.configPath, file.asRead, p.settings, *file.files, nullptr,
                                   [&con] { showWaitForLock(con); });
    p.restoreScreen(p.menuSave, true);
}

bool askYesNo(Program& p) {
    // Saving needs a key: no click answers the prompt.
    const ClickKeysScope noClicks(p.console, nullptr);
    for (;;) {
        const uint8_t key = upperCase(p.console.readKeyByte());
        if (key == 'Y') return true;
        if (key == 'N') return false;
    }
}

}  // namespace doduv
