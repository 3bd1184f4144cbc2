// The three editors driven through the real binary in tmux, once for each family of key
// encodings a terminal sends (arrows and F1 arrive as raw escape sequences): each screen
// compared as a whole frame of glyphs and colours, and the settings file as saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/screens.h"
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

// The file as saved: every save stores entry 1's text on line 27.
std::string savedConfig(std::vector<std::pair<int, std::string>> changed) {
    changed.insert(changed.begin(), {27, "<DIR>"});
    return defaultConfigWith(changed);
}

class EditorThroughTerminal : public TerminalRun, public ::testing::WithParamInterface<KeyFamily> {
   protected:
    void SetUp() override {
        TerminalRun::SetUp();
        if (IsSkipped()) return;
        if (!startProgram(keys().term)) return;
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    }
    const KeyFamily& keys() const { return GetParam(); }
    Palette palette() const { return keys().palette; }
    bool sixteenColours() const { return palette() == Palette::colors16; }
    // The editor's bar, black on light grey from column 47, on the row.
    bool barOnRow(const Capture& c, int row) const {
        const Look bar = lookOf(palette(), black, lightGrey);
        return c.at(50, row).bg == bar.bg && c.at(50, row).reverse == bar.reverse;
    }
    // Restored from its copy: every cell as it was, attributes of blanks included.
    void expectMenuBack(const Capture& menu) {
        EXPECT_EQ(waitForScreen(menu), "") << "the menu is not as it was";
        EXPECT_EQ(tmux_->settledCapture().raw, menu.raw) << "the menu came back with other attributes";
    }
    void expectShown(const Capture& c, const TermScreen& want) { expectScreen(c, want, palette(), screenLegend); }
    void saveAndEnd() {
        tmux_->send("\x1b");
        ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
        tmux_->send("y");
        ASSERT_TRUE(waitForStatus());
        EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
        expectTerminalRestored();
    }
};

// ---- VX Defaults: the road of one edit, with the help window on the way ----

TermScreen defaultsScreen(int barRow) {
    return drawn(titleScreen, defaultsWindow).inked(47, barRow, std::string(14, 'B'));
}

TEST_P(EditorThroughTerminal, DefaultsSortKeyStepsToFileExtensionAndIsSaved) {
    const Capture menu = menuWithBarOn(10, palette());
    tmux_->send("\r");
    Capture c = waitForText(31, 6, "VX Default Settings");
    expectShown(c, defaultsScreen(9));
    if (sixteenColours()) {
        const std::string barredYes = "\x1b[30m\x1b[47mYES" + std::string(11, ' ');
        EXPECT_NE(c.rawRow(9).find("\x1b[93mDirect Screen Writes \x1b[97m.....\x1b[96m " + barredYes),
                  std::string::npos)
            << c.rawRow(9);
    }

    tmux_->send(keys().f1);
    c = waitForText(38, 9, "Help");
    expectShown(c, drawn(defaultsScreen(9), defaultsHelpWindow));
    // Down closes the help with its first byte and moves the bar with its second.
    tmux_->send(keys().down);
    ASSERT_TRUE(waitUntil([&] {
        const Capture now = tmux_->capture();
        return now.text(20, 9, 20) == "Direct Screen Writes" && barOnRow(now, 10);
    })) << tmux_->capture().raw;
    expectShown(tmux_->settledCapture(), defaultsScreen(10));

    for (int i = 0; i < 3; ++i) tmux_->send(keys().down);
    tmux_->send(keys().right);
    c = waitForText(47, 13, "File Extension");
    const TermScreen stepped = defaultsScreen(13).with(47, 13, {"File Extension"}, {std::string(14, 'B')});
    expectShown(c, stepped);

    // Any key closes the help, and the editor is back exactly.
    tmux_->send(keys().f1);
    waitForText(38, 9, "Help");
    tmux_->send("x");
    EXPECT_EQ(waitForScreen(c), "") << "the help did not give back the editor";

    tmux_->send("\x1b");
    expectMenuBack(menu);
    tmux_->send("\x1b");
    c = waitForText(34, 13, "Save Changes?");
    expectShown(c, drawn(menuScreen(10), quitWindow));
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    expectTerminalRestored();
    EXPECT_EQ(slurp(file("VX.CFG")), savedConfig({{10, "E"}}));
}

// ---- VX Colors: the sample in its colours, around sizes drawn at random ----

std::string withThousands(long n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Blanks, then one to five digits.
bool rightAlignedNumber(const std::string& field) {
    const size_t digits = field.size() - std::min(field.find_first_not_of(' '), field.size());
    return digits >= 1 && digits <= 5 &&
           std::all_of(field.end() - long(digits), field.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The six sizes as shown, each in its ten columns (rows 7 to 9, from columns 13 and 49).
std::vector<std::string> sampleSizesShown(const Capture& c) {
    std::vector<std::string> sizes;
    for (int i = 0; i < 6; ++i) sizes.push_back(c.text(i < 3 ? 13 : 49, 7 + i % 3, 10));
    return sizes;
}

// The colour editor with a new file's colours, borderInk for the border's, the sizes given
// and their total, and the item named on the bar.
TermScreen colorsScreen(const std::vector<std::string>& sizes, char borderInk = '9',
                        const std::string& item = "Border") {
    TermScreen s = drawn(drawn(titleScreen, sampleWindow), changeColorsWindow);
    long total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_TRUE(rightAlignedNumber(sizes[i])) << "size " << i + 1 << ": \"" << sizes[i] << "\"";
        const long n = std::atol(sizes[i].c_str());
        EXPECT_LT(n, 65000) << "size " << i + 1;
        total += n;
        s = s.with(i < 3 ? 13 : 49, 7 + int(i % 3), {sizes[i]}, {std::string(10, 'e')});
    }
    const std::string t = withThousands(total);
    const int width = 30 + int(t.size());
    s = s.with((80 - width + 1) / 2, 12, {"Consuming " + t + " Bytes Of Disk Space"},
               {std::string(10, 'b') + std::string(t.size(), 'e') + std::string(20, 'b')});
    const std::string rule(69, borderInk), one(1, borderInk);
    s = s.inked(6, 6, rule).inked(40, 7, one).inked(40, 8, one).inked(40, 9, one).inked(6, 10, rule);
    s = s.inked(45, 13, one + one).inked(69, 13, one);
    const int name = (80 - int(item.size()) + 1) / 2;
    return s.with(name, 20, {item}, {std::string(item.size(), 'B')});
}

TEST_P(EditorThroughTerminal, ColorsBorderStepsToLightGreenSizesStayAndNLeavesTheFile) {
    tmux_->send(keys().down);
    const Capture menu = menuWithBarOn(12, palette());
    tmux_->send("\r");
    Capture c = waitForText(34, 4, "Sample Screen");
    const std::vector<std::string> sizes = sampleSizesShown(c);
    expectShown(c, colorsScreen(sizes));  // borderColor 9 from the file

    tmux_->send(keys().right);
    const Look green = lookOf(palette(), lightGreen, black);
    EXPECT_TRUE(waitUntil([&] {
        const TermCell rule = tmux_->capture().at(6, 6);
        return rule.fg == green.fg && rule.bold == green.bold;
    })) << tmux_->capture().raw;
    const Capture editor = tmux_->settledCapture();
    expectShown(editor, colorsScreen(sizes, 'a'));

    tmux_->send(keys().f1);
    c = waitForText(38, 8, "Help");
    expectShown(c, drawn(colorsScreen(sizes, 'a'), colorsHelpWindow));
    tmux_->send("x");
    EXPECT_EQ(waitForScreen(editor), "") << "the help did not give back the editor";

    // Down arrives as 0 and 80: the 0 closes the help, the 80 moves to the next item.
    tmux_->send(keys().f1);
    waitForText(38, 8, "Help");
    tmux_->send(keys().down);
    c = waitForText(36, 20, "File Size");
    expectShown(c, colorsScreen(sizes, 'a', "      File Size      "));

    tmux_->send("\x1b");
    expectMenuBack(menu);
    // A second visit: the same sizes, the border as it was left, the first item current.
    tmux_->send("\r");
    c = waitForText(34, 4, "Sample Screen");
    EXPECT_EQ(sampleSizesShown(c), sizes) << "the sizes changed between visits";
    expectShown(c, colorsScreen(sizes, 'a'));
    tmux_->send("\x1b");
    expectMenuBack(menu);

    quitWithoutSaving();
    expectTerminalRestored();
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig()) << "N must leave the file byte for byte";
}

// ---- Filename Colors: an entry edited in the Edit Extension window and the picker ----

TermScreen filenameScreen() { return drawn(drawn(titleScreen, extensionsWindow), commandsWindow); }

TEST_P(EditorThroughTerminal, FilenameColorsEntryTwoBecomesExeInYellowAndIsSaved) {
    tmux_->send(keys().down);
    tmux_->send(keys().down);
    const Capture menu = menuWithBarOn(14, palette());
    tmux_->send("\r");
    Capture c = waitForText(30, 7, "Extensions And Colors");
    expectShown(c, filenameScreen());

    tmux_->send(keys().right);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().at(22, 8).glyph == "\u25C4"; })) << tmux_->capture().raw;
    const TermScreen onEntryTwo = filenameScreen()
                                      .with(12, 8, {" "}, {"0"})
                                      .with(18, 8, {" "}, {"0"})
                                      .with(22, 8, {"\u25C4"}, {"f"})
                                      .with(28, 8, {"\u25BA"}, {"f"});
    expectShown(tmux_->settledCapture(), onEntryTwo);

    tmux_->send("\r");
    c = waitForText(33, 13, "Edit Extension");
    expectShown(c, drawn(onEntryTwo, editExtensionWindow));

    // Three letters end the field by themselves; the picker follows, the edit window gone.
    tmux_->send("exe");
    c = waitForText(35, 16, "Select Color");
    const TermScreen picker = drawn(onEntryTwo, selectColorWindow);  // colour 0 starts on colour 1
    expectShown(c, picker);
    expectFrame(c, 12, 20,
                {"\u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  "
                 "\u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  \u2588\u2588  "
                 "\u2588\u2588  \u2588\u2588  \u2588\u2588"},
                {"110022003300440055006600770088009900aa00bb00cc00dd00ee00ff"}, palette(), blinkingOnBlack());

    tmux_->send(keys().right);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(15, 18, 1) == "<"; })) << tmux_->capture().raw;
    expectShown(tmux_->settledCapture(), picker.with(11, 18, {" "}, {"0"})
                                             .with(14, 18, {" "}, {"0"})
                                             .with(15, 18, {"<"}, {"f"})
                                             .with(18, 18, {">"}, {"f"}));
    for (int i = 0; i < 12; ++i) tmux_->send(keys().right);  // to colour 14, yellow
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(63, 18, 1) == "<"; })) << tmux_->capture().raw;
    c = tmux_->settledCapture();
    expectShown(c, picker.with(11, 18, {" "}, {"0"})
                       .with(14, 18, {" "}, {"0"})
                       .with(63, 18, {"<"}, {"f"})
                       .with(66, 18, {">"}, {"f"}));
    if (sixteenColours()) {
        EXPECT_NE(c.rawRow(18).find("\x1b[97m<\x1b[93m\u2588\u2588\x1b[97m>"), std::string::npos) << c.rawRow(18);
    }

    tmux_->send("\r");
    c = waitForText(24, 8, "EXE");
    expectShown(c, onEntryTwo.with(24, 8, {"EXE"}, {"eee"}));
    if (sixteenColours()) {
        EXPECT_NE(c.rawRow(8).find("\x1b[93mEXE"), std::string::npos) << c.rawRow(8);
    }

    tmux_->send("\x1b");
    expectMenuBack(menu);
    saveAndEnd();
    EXPECT_EQ(slurp(file("VX.CFG")), savedConfig({{29, "EXE  "}, {30, "14"}}));
}

INSTANTIATE_TEST_SUITE_P(KeyFamilies, EditorThroughTerminal, ::testing::ValuesIn(families),
                         [](const auto& suite) { return std::string(suite.param.name); });

}  // namespace
}  // namespace doduv
