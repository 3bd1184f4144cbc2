// A run from start-up's screens through the main menu into one editor, the screen
// recorded before every key byte: the title screen and the sample sizes as start-up
// makes them (on a fixed seed, so two runs show the same screens), the cursor hidden,
// then menuKeys to move the bar, Enter, editorKeys (which must leave the editor), and
// Escape, N to end the run unsaved.
#pragma once

#include <functional>
#include <string>

#include "support/harness.h"
#include "support/screen_recorder.h"

namespace doduv::test {

// What start-up leaves before the main menu runs: the record given, the cursor hidden,
// the title screen and the sample sizes, made on a fixed seed.
void startScreens(Program& p, const Settings& start = Settings{});

struct EditorRun {
    // beforeMenu runs once the sample sizes are made, to fix them or the generator's seed.
    EditorRun(const std::string& menuKeys, const std::string& editorKeys, const Settings& start = Settings{},
              const std::function<void(Program&)>& beforeMenu = {});

    TestProgram t;
    ScreenRecorder screens{t};
    const size_t editorStart;  // the key byte the editor reads first
    const size_t editorKeyCount;

    Program& program() { return t.program; }
    const Settings& settings() const { return t.program.settings; }
    // The screen once the editor has read n key bytes; after(0) is its first screen.
    const Screenshot& after(size_t n) const { return screens.beforeKey(editorStart + n); }
    // The editor's last screen, before the key byte that leaves it.
    const Screenshot& atEnd() const { return after(editorKeyCount - 1); }
    // The main menu just before Enter opened the editor.
    const Screenshot& menuBefore() const { return screens.beforeKey(editorStart - 1); }
};

}  // namespace doduv::test
