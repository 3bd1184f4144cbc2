// The "VX Defaults" editor driven through the main menu with scripted keys: its
// window, the nine rows and their value cycles, the bar, the write switches, and the
// menu screen put back exactly on leaving. Its help window: help_windows_test.cpp.
#include "editors/default_settings_editor.h"

#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/config_fixture.h"
#include "support/editor_run.h"
#include "support/frame_text.h"

namespace doduv::test {
namespace {

// Enter on "VX Defaults", where the menu's bar starts.
struct DefaultsRun : EditorRun {
    explicit DefaultsRun(const std::string& editorKeys, const Settings& start = Settings{})
        : EditorRun("", editorKeys, start) {}
};

constexpr int valueColumn = 47, barLast = 60, barWidth = barLast - valueColumn + 1;
const uint8_t valueAttr = attr(black, cyan), barAttr = attr(black, lightGrey);

std::string padded(std::string_view text) { return std::string(text) + std::string(barWidth - text.size(), ' '); }

// A value under the bar: all 14 cells black on light grey. Elsewhere the text is black
// on cyan and the cells after it are blanks on cyan (the window's fill, or an old bar).
testing::AssertionResult showsValue(const Screenshot& s, int row, std::string_view text, bool underBar) {
    if (underBar) return shows(s, valueColumn, row, padded(text), barAttr);
    if (auto r = shows(s, valueColumn, row, text, valueAttr); !r) return r;
    for (int x = valueColumn + int(text.size()); x <= barLast; ++x)
        if (s.at(x, row).ch != ' ' || (s.at(x, row).attr & 0xF0) != (cyan << 4))
            return testing::AssertionFailure() << "column " << x << " of row " << row << " is not a blank on cyan";
    return testing::AssertionSuccess();
}

// Down n times from row 9.
std::string toRow(int row) {
    std::string k;
    for (int r = 9; r < row; ++r) k += key::down;
    return k;
}

// clang-format off
const Legend windowColours = {
    {'g', attr(lightGrey, blue)},  // the title screen's shade
    {'s', attr(darkGrey, black)},  // the shadow
    {'F', attr(lightCyan, cyan)},  // frame and fill
    {'w', attr(white, cyan)},      // the title and the dot leaders
    {'y', attr(yellow, cyan)},     // the labels
    {'v', valueAttr},              // the values
    {'B', barAttr},                // the bar
};
// clang-format on

TEST(DefaultSettingsEditor, WindowAsItOpens) {
    DefaultsRun run(key::enter);
    // The main menu lies wholly under the window, so only the title screen shows around it.
    // clang-format off
    EXPECT_FRAME(run.after(0).cells, {15, 5, 67, 21}, windowColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔════════════[ VX Default Settings ]════════════╗▒▒▒\n"
        "▒║                                               ║▒▒▒\n"
        "▒║                                               ║▒▒▒\n"
        "▒║   Direct Screen Writes ..... YES              ║▒▒▒\n"
        "▒║   Snow Checking ............ NO               ║▒▒▒\n"
        "▒║   Directories Are .......... Separate         ║▒▒▒\n"
        "▒║   Show Hidden Files ........ YES              ║▒▒▒\n"
        "▒║   Sort Files By ............ File Name        ║▒▒▒\n"
        "▒║   Sort Order ............... Ascending        ║▒▒▒\n"
        "▒║   Screen Pausing ........... YES              ║▒▒▒\n"
        "▒║   Screen Clearing .......... NO               ║▒▒▒\n"
        "▒║   Directory Format ......... Two Columns      ║▒▒▒\n"
        "▒║                                               ║▒▒▒\n"
        "▒╚═══════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gFFFFFFFFFFFFFFFwwwwwwwwwwwwwwwwwwwFFFFFFFFFFFFFFFggg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyyyyyyyywwwwwFBBBBBBBBBBBBBBFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyywwwwwwwwwwwwFvvvFFFFFFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyyywwwwwwwwwwFvvvvvvvvFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyyyyywwwwwwwwFvvvFFFFFFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyywwwwwwwwwwwwFvvvvvvvvvvvvvvFFFFssg\n"
        "gFFFFyyyyyyyyyyywwwwwwwwwwwwwwwFvvvvvvvvvvFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyywwwwwwwwwwwFvvvFFFFFFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyyywwwwwwwwwwFvvvFFFFFFFFFFFFFFFssg\n"
        "gFFFFyyyyyyyyyyyyyyyyywwwwwwwwwFvvvvvvvvvvvvvFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
    EXPECT_EQ(run.after(0).savesHeld, 2u);
}

// Each row's texts in forward order, starting from the new-file value.
struct Cycle {
    int row;
    std::vector<std::string> texts;
};
const Cycle cycles[] = {
    {9, {"YES", "NO "}},
    {10, {"NO ", "YES"}},
    {11, {"Separate", "Mixed   "}},
    {12, {"YES", "NO "}},
    {13, {"File Name     ", "File Extension", "File Size     ", "File Date     ", "No Sorting    "}},
    {14, {"Ascending ", "Descending"}},
    {15, {"YES", "NO "}},
    {16, {"NO ", "YES"}},
    {17, {"Two Columns  ", "Three Columns", "Six Columns  ", "One Column   "}},
};

TEST(DefaultSettingsEditor, EveryRowCyclesForwardAndBackToItsStart) {
    const std::string forwardKeys[] = {" ", key::right, "M", "m", "6"};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        std::string keys = toRow(c.row);
        const size_t n = c.texts.size();
        for (size_t i = 0; i < n; ++i) keys += forwardKeys[i];
        DefaultsRun run(keys + key::enter);
        size_t at = toRow(c.row).size();
        for (size_t i = 0; i <= n; ++i) {
            EXPECT_TRUE(showsValue(run.after(at), c.row, c.texts[i % n], true)) << "step " << i;
            if (i < n) at += forwardKeys[i].size();
        }
        EXPECT_EQ(run.settings(), Settings{});
    }
}

TEST(DefaultSettingsEditor, EveryRowCyclesBackward) {
    const std::string backwardKeys[] = {key::left, "K", "k", "4", key::left};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        std::string keys = toRow(c.row);
        const size_t n = c.texts.size();
        for (size_t i = 0; i < n; ++i) keys += backwardKeys[i];
        DefaultsRun run(keys + key::escape);
        size_t at = toRow(c.row).size();
        for (size_t i = 0; i <= n; ++i) {
            EXPECT_TRUE(showsValue(run.after(at), c.row, c.texts[(n - i % n) % n], true)) << "step " << i;
            if (i < n) at += backwardKeys[i].size();
        }
        EXPECT_EQ(run.settings(), Settings{});
    }
}

TEST(DefaultSettingsEditor, OneStepOnEveryRowChangesTheRecordAndEscapeKeepsItLikeEnter) {
    std::string keys = " ";
    for (int row = 10; row <= 17; ++row) keys += key::down + key::right;
    Settings want;
    want.directWrites = false;
    want.snowChecking = true;
    want.separateDirs = false;
    want.showHidden = false;
    want.sortKey = 'E';
    want.sortDescending = true;
    want.screenPausing = false;
    want.screenClearing = true;
    want.dirFormat = '3';
    for (const std::string& leave : {key::enter, key::escape}) {
        DefaultsRun run(keys + leave);
        EXPECT_EQ(run.settings(), want) << "left with byte " << int(leave[0]);
    }

    // Backward steps from the new-file values.
    DefaultsRun back(toRow(13) + key::left + toRow(13) + key::left + key::enter);
    EXPECT_EQ(back.settings().sortKey, 'O');
    EXPECT_EQ(back.settings().dirFormat, '1');
}

TEST(DefaultSettingsEditor, SecondVisitShowsTheFirstVisitsChanges) {
    // Right on row 13, Escape, then Enter again on the same menu entry: 11 bytes in the
    // first visit, one for the menu, and the second visit's bar is back on row 9.
    DefaultsRun run(toRow(13) + key::right + key::escape + key::enter + key::escape);
    const Screenshot& second = run.after(12);
    EXPECT_TRUE(showsValue(second, 13, "File Extension", false));
    EXPECT_TRUE(showsValue(second, 9, "YES", true));
}

TEST(DefaultSettingsEditor, BarMovesAndWrapsWithEveryAlias) {
    const struct {
        std::string key;
        int from, to;
    } moves[] = {
        {key::up, 9, 17},   {"H", 9, 17}, {"h", 9, 17}, {"8", 9, 17},
        {key::down, 9, 10}, {"P", 9, 10}, {"p", 9, 10}, {"2", 9, 10},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE("key byte " + std::to_string(uint8_t(m.key.back())));
        DefaultsRun run(m.key + key::enter);
        const Screenshot& s = run.after(m.key.size());
        for (int x = valueColumn; x <= barLast; ++x) {
            EXPECT_EQ(s.at(x, m.to).attr, barAttr) << "column " << x;
            EXPECT_EQ(s.at(x, m.from).attr, valueAttr) << "column " << x;
        }
    }
    // Down from 17 goes to 9.
    DefaultsRun run(toRow(17) + key::down + key::enter);
    const Screenshot& s = run.after(toRow(17).size() + 2);
    EXPECT_TRUE(showsValue(s, 9, "YES", true));
    EXPECT_TRUE(showsValue(s, 17, "Two Columns  ", false));
}

TEST(DefaultSettingsEditor, ValuesOutsideTheirTablesShowNothingAndCannotBeStepped) {
    Settings start;
    start.sortKey = 'n';
    start.dirFormat = '5';
    const std::string stepKeys = key::right + " " + key::left;
    DefaultsRun run(toRow(13) + stepKeys + toRow(13) + stepKeys + key::up + key::enter, start);
    EXPECT_EQ(run.settings(), start);
    // Opening: the blanks the window was filled with, and the next row still in its place.
    const Screenshot& first = run.after(0);
    EXPECT_TRUE(showsValue(first, 13, "", false));
    EXPECT_TRUE(showsValue(first, 14, "Ascending ", false));
    EXPECT_TRUE(showsValue(first, 17, "", false));
    const Screenshot& onRow13 = run.after(toRow(13).size() + stepKeys.size());
    EXPECT_TRUE(showsValue(onRow13, 13, "", true));
    const Screenshot& onRow17 = run.after(toRow(17).size() + 2 * stepKeys.size());
    EXPECT_TRUE(showsValue(onRow17, 17, "", true));
    // Moving off leaves blank cells, unhighlighted.
    const Screenshot& left17 = run.after(toRow(17).size() + 2 * stepKeys.size() + 2);
    EXPECT_TRUE(shows(left17, valueColumn, 17, std::string(barWidth, ' '), valueAttr));
}

TEST(DefaultSettingsEditor, LeavingPutsTheMenuBackExactly) {
    for (const std::string& leave : {key::enter, key::escape}) {
        DefaultsRun run(key::down + key::right + key::f1 + "q" + leave);
        const Screenshot& menuBefore = run.menuBefore();
        const Screenshot& menuAfter = run.after(8);
        EXPECT_TRUE(sameCells(menuAfter.cells, menuBefore.cells));
        EXPECT_EQ(menuAfter.savesHeld, 1u);
        EXPECT_TRUE(shows(menuAfter, 35, 10, "VX Defaults", barAttr));
    }
}

TEST(DefaultSettingsEditor, WriteSwitchesTakeEffectOnTheVeryNextWrite) {
    // Toggle direct writes off, then on; then snow checking on.
    DefaultsRun run(key::right + key::right + key::down + key::right + key::enter);
    const Screenshot& start = run.after(0);
    const Screenshot& viaBios = run.after(2);
    const Screenshot& direct = run.after(4);
    const Screenshot& snow = run.after(8);
    EXPECT_EQ(viaBios.counts.direct, run.after(1).counts.direct) << "a write went direct after switching off";
    EXPECT_GT(viaBios.counts.videoService, run.after(1).counts.videoService);
    EXPECT_GT(direct.counts.direct, viaBios.counts.direct);
    EXPECT_EQ(direct.counts.videoService, run.after(3).counts.videoService);
    EXPECT_EQ(run.after(7).counts.retraceWaits, 0u);
    EXPECT_GT(snow.counts.retraceWaits, 0u);

    // The BIOS path paints the same cells: only the value text differs.
    CellBuffer expected = start.cells;
    for (int i = 0; i < 3; ++i) expected[size_t(8 * 80 + valueColumn - 1 + i)].ch = uint8_t("NO "[i]);
    EXPECT_TRUE(sameCells(viaBios.cells, expected));
    EXPECT_TRUE(sameCells(direct.cells, start.cells));
}

}  // namespace
}  // namespace doduv::test

namespace doduv::test {
namespace {

// A VX.CFG as saveConfig writes it: the new-file values with entry 1 "<DIR>".
std::string vxFile(char sortKey, char dirFormat) {
    auto lines = withLine(defaultLines(), 27, dirEntryText);
    lines = withLine(lines, 10, std::string(1, sortKey));
    return fileOf(withLine(lines, 11, std::string(1, dirFormat)));
}

// The whole run from start-up to the end, on a VX.CFG in a scratch current directory.
struct WholeRun {
    TempDir dir;
    TestProgram t;
    ScreenRecorder screens{t};
    std::string message;
    int code;

    WholeRun(const std::string& file, const std::string& keys) : t(keys) {
        TempDir::write("VX.CFG", file);
        code = runProgram(t.program, t.file, message);
    }
};

TEST(RoadOfOneEdit, SortKeyStepsToEAndLine10IsSavedAsE) {
    WholeRun run(vxFile('N', '2'), key::enter + toRow(13) + key::right + key::escape + key::escape + "Y");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.message, "");
    EXPECT_EQ(run.t.file.configPath, "VX.CFG");
    // The screen before Escape: "File Extension" under the bar on row 13.
    EXPECT_TRUE(showsValue(run.screens.beforeKey(1 + 8 + 2), 13, "File Extension", true));

    std::string want = vxFile('E', '2');
    EXPECT_EQ(TempDir::read("VX.CFG"), want);
    // Cleared in the start-up colours at the end.
    for (const Cell& c : run.t.console().screenCells) ASSERT_EQ(c, (Cell{' ', startColors}));
}

TEST(RoadOfOneEdit, ValuesOutsideTheTablesAreSavedBackUnchanged) {
    const std::string steps = key::right + key::left + " ";
    const std::string file = vxFile('n', '5');
    WholeRun run(file, key::enter + toRow(13) + steps + toRow(13) + steps + key::enter + key::escape + "Y");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(TempDir::read("VX.CFG"), file);
}

}  // namespace
}  // namespace doduv::test
