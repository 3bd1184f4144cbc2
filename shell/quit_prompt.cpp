// The quit prompt, "Save Changes?", which only Y or N answers.
#include "shell/quit_prompt.h"

#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "storage/config_file.h"

namespace doduv {

void askSaveOnQuit(Program& p) {
    Console& con = p.console;
    p.saveScreen(p.menuSave);
    drawBox(con, singleFrame, 25, 12, 55, 14, {lightGreen, green, yellow}, "Quit", true, true);
    con.setBackColor(green);
    con.setTextColor(white);
    con.moveTo(34, 13);
    con.putText("Save Changes?");
    if (askYesNo(p)) p.saveNote = saveConfig(p.configPath, p.configAsRead, p.settings, *p.files);
    p.restoreScreen(p.menuSave, true);
}

bool askYesNo(Program& p) {
    // Saving needs a key: no click answers the prompt.
    const ClickKeysScope noClicks(p.console, nullptr);
    for (;;) {
        const uint8_t key = Console::upperCase(p.console.readKeyByte());
        if (key == 'Y') return true;
        if (key == 'N') return false;
    }
}

}  // namespace doduv
