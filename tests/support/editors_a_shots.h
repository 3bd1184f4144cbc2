// Shared by the editor tests: a run from start-up through the main menu into one
// editor, the screen recorded before every key byte, and cell checks on those records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editors/sample_screen.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"
#include "support/harness.h"

namespace doduv::test {

using Shot = Snapshot;

inline const Cell& cellOf(const Shot& s, int x, int y) { return s.at(x, y); }
inline std::string textOf(const Shot& s, int x, int y, int length) { return s.text(x, y, length); }

inline std::string describeCell(uint8_t ch, uint8_t attribute) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ch %d attr 0x%02X", ch, attribute);
    return buf;
}

// Every cell of text at (x, y) holds that character in that attribute.
inline testing::AssertionResult shows(const Shot& s, int x, int y, std::string_view text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Cell& c = cellOf(s, x + int(i), y);
        if (c.ch != uint8_t(text[i]) || c.attr != attribute)
            return testing::AssertionFailure()
                   << "at (" << x + int(i) << "," << y << ") found " << describeCell(c.ch, c.attr) << ", wanted "
                   << describeCell(uint8_t(text[i]), attribute) << "\nrow: " << textOf(s, 1, y, 80);
    }
    return testing::AssertionSuccess();
}

// The cells keep the characters they had in `under` and turn dark grey on black.
inline testing::AssertionResult shadowed(const Shot& s, const Shot& under, int x, int y, int width) {
    return shows(s, x, y, textOf(under, x, y, width), attr(darkGrey, black));
}

// Start-up's screen (title, sample sizes), then the main menu: menuKeys move its bar,
// Enter opens the editor, editorKeys must leave it, and Escape, N end the run unsaved.
// beforeMenu runs after the sample sizes are drawn, to fix them or the seed.
struct EditorRun {
    TestProgram t;
    std::vector<Shot> shots;
    size_t editorStart;

    EditorRun(const std::string& menuKeys, const std::string& editorKeys, const Settings& start = Settings{},
              const std::function<void(Program&)>& beforeMenu = {})
        : t(menuKeys + key::enter + editorKeys + key::escape + "N"), editorStart(menuKeys.size() + 1) {
        Program& p = t.program;
        p.settings = start;
        recordSnapshots(t, shots);
        drawTitleScreen(p);
        sampleSizes(p);
        if (beforeMenu) beforeMenu(p);
        runMainMenu(p);
    }
    const Settings& settings() const { return t.program.settings; }
    // The screen once the editor has read n bytes; after(0) is its first screen.
    const Shot& after(size_t n) const { return shots.at(editorStart + n); }
    // The main menu just before Enter opened the editor.
    const Shot& menuBefore() const { return shots.at(editorStart - 1); }
};

}  // namespace doduv::test
