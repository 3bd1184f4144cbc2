// Each editor driven once through the real binary in tmux, for each family of key
// encodings a terminal sends: arrows and F1 arrive as the raw escape sequences, and
// the screen is checked cell by cell, glyph and colour, where the editors draw it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

struct KeyFamily {
    const char* name;
    const char* term;
    Palette palette;
    const char *up, *down, *left, *right, *f1;
};

void PrintTo(const KeyFamily& k, std::ostream* os) { *os << k.name << " (TERM=" << k.term << ")"; }

const KeyFamily families[] = {
    // xterm after smkx: SS3 cursor keys and F1.
    {"xtermSS3", "xterm-256color", Palette::colors16, "\x1bOA", "\x1bOB", "\x1bOD", "\x1bOC", "\x1bOP"},
    // The Linux console: CSI cursor keys, its own F1.
    {"linuxConsole", "linux", Palette::colors8, "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[[A"},
    // VT220-style function key as PuTTY and xterm in its old mode send it; not in xterm's terminfo.
    {"vt220Tilde", "xterm", Palette::colors8, "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[11~"},
};

const std::string hLine = "\u2500", vLine = "\u2502", teeDown = "\u252C", teeUp = "\u2534", singleTopLeft = "\u250C",
                  leftPointer = "\u25C4", rightPointer = "\u25BA", block = "\u2588";

class EditorThroughTerminal : public TerminalRun, public ::testing::WithParamInterface<KeyFamily> {
   protected:
    void SetUp() override {
        TerminalRun::SetUp();
        if (IsSkipped()) return;
        if (!haveTerminfo(keys().term)) DODUV_SKIP("no terminfo entry for " << keys().term);
        tmux_->start(paneScript(std::string("export TERM=") + keys().term + " LC_ALL=C.UTF-8"));
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    }
    const KeyFamily& keys() const { return GetParam(); }
    Palette palette() const { return keys().palette; }

    // Waits for the text at (x, y), then returns the whole screen once painting has ended.
    Capture waitForText(int x, int y, const std::string& text) {
        EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(x, y, int(text.size())) == text; }))
            << "no \"" << text << "\" at (" << x << "," << y << "):\n"
            << tmux_->capture().raw;
        return tmux_->settledCapture();
    }
    // Waits for the screen to look as it did; says where it still differs.
    std::string waitForScreen(const Capture& before) {
        waitUntil([&] { return firstDifference(tmux_->capture(), before).empty(); });
        const Capture now = tmux_->settledCapture();
        const std::string at = firstDifference(now, before);
        return at.empty() ? "" : "differs first at " + at + ":\n" + now.raw;
    }
    // The main menu with its bar on the row, as it is before an editor opens.
    Capture menuWithBarOn(int row) {
        const int barBg = lookOf(palette(), black, lightGrey).bg;
        EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(30, row).bg == barBg; })) << tmux_->capture().raw;
        return tmux_->settledCapture();
    }
    // An ASCII text and the colour of each of its cells.
    void expectText(const Capture& c, int x, int y, const std::string& text, Color fg, Color bg) {
        EXPECT_EQ(c.text(x, y, int(text.size())), text) << "at (" << x << "," << y << ")";
        for (size_t i = 0; i < text.size(); ++i)
            expectCell(c, x + int(i), y, std::string(1, text[i]), palette(), fg, bg);
    }
};

TEST_P(EditorThroughTerminal, DefaultsSortKeyStepsHelpOpensAndClosesEscapeGivesTheMenuBack) {
    const Palette p = palette();
    const Capture menu = menuWithBarOn(10);
    tmux_->send("\r");
    Capture c = waitForText(31, 6, "VX Default Settings");
    expectCell(c, 16, 6, doubleTopLeft, p, lightCyan, cyan);
    expectText(c, 47, 9, "YES", black, lightGrey);  // the bar starts on the first row

    for (int i = 0; i < 4; ++i) tmux_->send(keys().down);
    tmux_->send(keys().right);
    c = waitForText(47, 13, "File Extension");
    expectText(c, 20, 13, "Sort Files By ", yellow, cyan);
    expectText(c, 34, 13, "............", white, cyan);
    expectCell(c, 46, 13, " ", p, black, cyan);
    expectText(c, 47, 13, "File Extension", black, lightGrey);
    expectText(c, 47, 9, "YES", black, cyan);
    for (int x = 50; x <= 60; ++x) expectCell(c, x, 9, " ", p, black, cyan);  // the bar left row 9
    expectText(c, 47, 12, "YES", black, cyan);
    const Capture editor = c;

    tmux_->send(keys().f1);
    c = waitForText(38, 9, "Help");
    expectCell(c, 18, 9, doubleTopLeft, p, white, lightGrey);
    expectText(c, 38, 9, "Help", yellow, lightGrey);
    expectText(c, 24, 11, "Use Up/Down Arrows To Select Item", black, lightGrey);
    expectText(c, 25, 13, "Use Left/Right Arrows To Change", black, lightGrey);
    expectText(c, 21, 15, "<ESC> Or <ENTER> To Return To Main Menu", black, lightGrey);
    tmux_->send("x");
    EXPECT_EQ(waitForScreen(editor), "") << "the help did not give back the editor";

    tmux_->send("\x1b");
    EXPECT_EQ(waitForScreen(menu), "") << "the menu is not as it was";
    quitWithoutSaving();
    expectTerminalRestored();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig()) << "N must leave the file alone";
}

// Every cell the sample paints in borderColor: the two rules, the divider, the brackets.
void expectBorderIn(const Capture& c, Palette p, Color color) {
    for (int x = 6; x <= 74; ++x) {
        expectCell(c, x, 6, x == 40 ? teeDown : hLine, p, color, black);
        expectCell(c, x, 10, x == 40 ? teeUp : hLine, p, color, black);
    }
    for (int y = 7; y <= 9; ++y) expectCell(c, 40, y, vLine, p, color, black);
    expectCell(c, 46, 13, "(", p, color, black);
    expectCell(c, 69, 13, ")", p, color, black);
}

TEST_P(EditorThroughTerminal, ColorsRightRecoloursTheBorderHelpClosesOnAnArrowThatActs) {
    const Palette p = palette();
    tmux_->send(keys().down);
    const Capture menu = menuWithBarOn(12);
    tmux_->send("\r");
    Capture c = waitForText(34, 4, "Sample Screen");
    expectText(c, 34, 19, "Change Colors", yellow, cyan);
    expectText(c, 37, 20, "Border", black, lightGrey);
    expectBorderIn(c, p, lightBlue);  // borderColor 9 from the file

    tmux_->send(keys().right);
    const Look green = lookOf(p, lightGreen, black);
    EXPECT_TRUE(waitUntil([&] {
        const TermCell rule = tmux_->capture().at(6, 6);
        return rule.fg == green.fg && rule.bold == green.bold;
    })) << tmux_->capture().raw;
    c = tmux_->settledCapture();
    expectBorderIn(c, p, lightGreen);
    expectText(c, 33, 7, "12:00a", lightRed, black);  // timeColor is not the current item
    expectText(c, 37, 20, "Border", black, lightGrey);
    const Capture editor = c;

    tmux_->send(keys().f1);
    c = waitForText(38, 8, "Help");
    expectCell(c, 15, 8, doubleTopLeft, p, white, lightGrey);
    expectText(c, 24, 10, "Use Up/Down Arrows To Select Item", black, lightGrey);
    expectText(c, 20, 12, "Use Left/Right Arrows To Change Its Color", black, lightGrey);
    expectText(c, 26, 14, "Press <R> To Randomize Colors", black, lightGrey);
    expectText(c, 21, 16, "<ESC> Or <ENTER> To Return To Main Menu", black, lightGrey);

    // Down arrives as 0 and 80: the 0 closes the help, the 80 moves to the next item.
    tmux_->send(keys().down);
    c = waitForText(36, 20, "File Size");
    expectText(c, 30, 20, "      File Size      ", black, lightGrey);
    EXPECT_EQ(firstDifference(c, editor, 20), "") << "the help did not give back the editor";

    tmux_->send("\x1b");
    EXPECT_EQ(waitForScreen(menu), "") << "the menu is not as it was";
    quitWithoutSaving();
    expectTerminalRestored();
}

TEST_P(EditorThroughTerminal, FilenameColorsEntryTwoBecomesExeInGreenAndIsSaved) {
    const Palette p = palette();
    tmux_->send(keys().down);
    tmux_->send(keys().down);
    const Capture menu = menuWithBarOn(14);
    tmux_->send("\r");
    Capture c = waitForText(30, 7, "Extensions And Colors");
    expectCell(c, 12, 8, leftPointer, p, white, black);
    expectText(c, 13, 8, "<DIR>", lightMagenta, black);
    expectCell(c, 18, 8, rightPointer, p, white, black);
    expectText(c, 24, 8, "<", darkGrey, black);
    expectCell(c, 25, 8, hLine, p, darkGrey, black);

    tmux_->send(keys().right);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(22, 8).glyph == leftPointer; })) << tmux_->capture().raw;
    c = tmux_->settledCapture();
    expectCell(c, 12, 8, " ", p, black, black);
    expectCell(c, 18, 8, " ", p, black, black);
    expectCell(c, 22, 8, leftPointer, p, white, black);
    expectCell(c, 28, 8, rightPointer, p, white, black);

    tmux_->send("\r");
    c = waitForText(33, 13, "Edit Extension");
    expectText(c, 33, 13, "Edit Extension", white, magenta);
    expectText(c, 28, 14, "Enter New Extension: ", yellow, magenta);

    // Three letters end the field by themselves; the picker follows, the edit window gone.
    tmux_->send("exe");
    c = waitForText(35, 16, "Select Color");
    EXPECT_NE(c.text(28, 14, 5), "Enter") << "the edit window is still shown";
    expectCell(c, 8, 16, singleTopLeft, p, lightBlue, blue);
    expectText(c, 35, 16, "Select Color", white, blue);
    expectCell(c, 11, 18, "<", p, white, black);  // colour 0 starts on the swatch of colour 1
    expectCell(c, 12, 18, block, p, blue, black);
    expectCell(c, 14, 18, ">", p, white, black);
    EXPECT_TRUE(c.at(12, 20).blink) << "the bottom row's swatches blink";

    tmux_->send(keys().right);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(15, 18, 1) == "<"; })) << tmux_->capture().raw;
    c = tmux_->settledCapture();
    expectCell(c, 11, 18, " ", p, black, black);
    expectCell(c, 15, 18, "<", p, white, black);
    expectCell(c, 16, 18, block, p, green, black);
    expectCell(c, 18, 18, ">", p, white, black);

    tmux_->send("\r");
    c = waitForText(24, 8, "EXE");
    EXPECT_NE(c.text(35, 16, 12), "Select Color") << "the picker is still shown";
    expectText(c, 24, 8, "EXE", green, black);
    expectCell(c, 22, 8, leftPointer, p, white, black);
    expectCell(c, 28, 8, rightPointer, p, white, black);

    tmux_->send("\x1b");
    EXPECT_EQ(waitForScreen(menu), "") << "the menu is not as it was";
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    expectTerminalRestored();

    // The file as written: the new file's lines, with entry 1's text, which every save
    // stores, and entry 2 on lines 29 and 30.
    std::vector<std::string> lines;
    const std::string fresh = defaultConfig();
    for (size_t from = 0, end; (end = fresh.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(fresh.substr(from, end - from));
    ASSERT_EQ(lines.size(), 86u);
    lines[27 - 1] = "<DIR>";
    lines[29 - 1] = "EXE  ";
    lines[30 - 1] = "2";
    std::string want;
    for (const std::string& line : lines) want += line + "\r\n";
    EXPECT_EQ(slurp(file("VX.CFG")), want);
}

INSTANTIATE_TEST_SUITE_P(KeyFamilies, EditorThroughTerminal, ::testing::ValuesIn(families),
                         [](const auto& suite) { return std::string(suite.param.name); });

}  // namespace
}  // namespace doduv
