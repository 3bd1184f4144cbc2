#include "support/editor_run.h"

#include "editors/sample_screen.h"
#include "screen/cell_helpers.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"

namespace doduv::test {

void startScreens(Program& p, const Settings& start) {
    p.settings = start;
    hideCursor(p.console);
    p.console.fixRandomSeed(20240601);
    drawTitleScreen(p);
    sampleSizes(p);
}

EditorRun::EditorRun(const std::string& menuKeys, const std::string& editorKeys, const Settings& start,
                     const std::function<void(Program&)>& beforeMenu)
    : t(menuKeys + key::enter + editorKeys + key::escape + "N"),
      editorStart(menuKeys.size() + 1),
      editorKeyCount(editorKeys.size()) {
    Program& p = t.program;
    startScreens(p, start);
    if (beforeMenu) beforeMenu(p);
    runMainMenu(p, t.file);
    // Keys left over, or a save other than the title screen's, mean the editor was left early or late.
    EXPECT_EQ(t.terminal.keysLeft(), 0u) << "the editor's keys did not end where it was left";
    EXPECT_EQ(p.saves.held(), 1u) << "only the title screen's copy may outlive the menu";
}

}  // namespace doduv::test
