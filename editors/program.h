// The program-wide state of one run: the console, the settings record and where
// it came from, the file layer it goes through, the last key read, the three
// screen-save slots and the sample sizes. main() makes one around the real
// terminal; a test makes one around a script.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "screen/console.h"
#include "screen/screen_save.h"
#include "settings/settings.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"

namespace doduv {

struct Program {
    explicit Program(Terminal& terminal) : console(terminal) { console.useSwitches(settings); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Settings settings;
    Console console;
    std::string configPath;   // the whole path, however long: a save must go back to the same file
    FileAsRead configAsRead;  // the file and bytes the load read, which a save may replace
    uint8_t lastKey = 0;
    FileLayer* files = &systemFiles();  // a test may put a failing one here
    std::string saveNote;               // what the save could not keep, told once the terminal is back
    // The file the command line named, read before the terminal starts: the run edits
    // exactly that one, never searched for or created.
    std::optional<LoadedConfig> namedConfig;

    ScreenSaveStack saves;
    ScreenSave backgroundSave;  // the title screen, taken once and kept for the run
    ScreenSave menuSave;        // the main menu under an editor or the quit prompt
    ScreenSave popupSave;       // the screen under a help window, the edit window or the picker

    std::array<std::string, 6> sampleSizeText;
    int32_t sampleTotal = 0;

    void saveScreen(ScreenSave& slot) { doduv::saveScreen(console, saves, slot); }
    void restoreScreen(ScreenSave& slot, bool release) { doduv::restoreScreen(console, saves, slot, release); }
    // One key byte through upperCase, kept in lastKey: what every key loop dispatches on.
    uint8_t readUpperKey() { return lastKey = upperCase(console.readKeyByte()); }
};

}  // namespace doduv
