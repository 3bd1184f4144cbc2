// The program-wide state the screens share in one run: the console, the settings record,
// the last key read, the three screen-save slots and the sample screen's sizes. Nothing of
// files: where the record comes from and goes back to is the shell's (shell/edited_file.h).
// main() makes one around the real terminal; a test makes one around a script.
#pragma once

#include <cstdint>

#include "editors/sample_screen.h"
#include "screen/console.h"
#include "screen/screen_save.h"
#include "settings/settings.h"

namespace doduv {

struct Program {
    explicit Program(Terminal& terminal) : console(terminal) { console.useSwitches(settings); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Settings settings;
    Console console;
    uint8_t lastKey = 0;

    ScreenSaveStack saves;
    ScreenSave backgroundSave;  // the title screen, taken once and kept for the run
    ScreenSave menuSave;        // the main menu under an editor or the quit prompt
    ScreenSave popupSave;       // the screen under a help window, the edit window or the picker

    SampleSizes sample;  // made once per run by sampleSizes, before the main menu

    void saveScreen(ScreenSave& slot) { doduv::saveScreen(console, saves, slot); }
    void restoreScreen(ScreenSave& slot, bool release) { doduv::restoreScreen(console, saves, slot, release); }
    // One key byte through upperCase, kept in lastKey: what every key loop dispatches on.
    uint8_t readUpperKey() { return lastKey = upperCase(console.readKeyByte()); }
};

}  // namespace doduv
