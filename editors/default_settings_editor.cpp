// The default settings editor: labels from column 20, values from column 47 on
// rows 9-17 of the "VX Default Settings" window (16,6)-(64,19); help at (18,9)-(62,17).
#include "editors/default_settings_editor.h"

#include <array>
#include <string_view>

#include "base/pc_keys.h"
#include "editors/help_window.h"
#include "screen/bar_cursor.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

constexpr int16_t firstRow = 9, lastRow = 17, labelColumn = 20, valueColumn = 47, barLast = 60;
constexpr int16_t sortKeyRow = 13, dirFormatRow = 17;
constexpr BarLayout valueBar{firstRow, lastRow, 1, valueColumn, barLast, black, cyan};
constexpr int16_t boxInsideFirst = 17, boxInsideLast = 63;  // the window is columns 16-64

// Yellow label, white dot leader: 26 characters on every row.
// clang-format off
constexpr std::array<std::string_view, 9> labels = {
    "\x03" "14Direct Screen Writes \x03" "15.....",
    "\x03" "14Snow Checking \x03" "15............",
    "\x03" "14Directories Are \x03" "15..........",
    "\x03" "14Show Hidden Files \x03" "15........",
    "\x03" "14Sort Files By \x03" "15............",
    "\x03" "14Sort Order \x03" "15...............",
    "\x03" "14Screen Pausing \x03" "15...........",
    "\x03" "14Screen Clearing \x03" "15..........",
    "\x03" "14Directory Format \x03" "15.........",
};
// clang-format on

struct FlagRow {
    int16_t row;
    bool Settings::*field;
    std::string_view yes, no;
};
constexpr FlagRow flagRows[] = {
    {9, &Settings::directWrites, "YES", "NO "},
    {10, &Settings::snowChecking, "YES", "NO "},
    {11, &Settings::separateDirs, "Separate", "Mixed   "},
    {12, &Settings::showHidden, "YES", "NO "},
    {14, &Settings::sortDescending, "Descending", "Ascending "},
    {15, &Settings::screenPausing, "YES", "NO "},
    {16, &Settings::screenClearing, "YES", "NO "},
};

// A one-character setting that steps through a fixed cycle; its texts share one width.
struct CycleRow {
    int16_t row;
    uint8_t Settings::*field;
    std::string_view cycle;
    std::array<std::string_view, 5> texts;
};
constexpr CycleRow cycleRows[] = {
    {sortKeyRow,
     &Settings::sortKey,
     sortKeyCycle,
     {"File Name     ", "File Extension", "File Size     ", "File Date     ", "No Sorting    "}},
    {dirFormatRow,
     &Settings::dirFormat,
     dirFormatCycle,
     {"One Column   ", "Two Columns  ", "Three Columns", "Six Columns  "}},
};

const FlagRow* flagRow(int16_t row) {
    for (const FlagRow& f : flagRows)
        if (f.row == row) return &f;
    return nullptr;
}

const CycleRow* cycleRow(int16_t row) {
    for (const CycleRow& c : cycleRows)
        if (c.row == row) return &c;
    return nullptr;
}

// Empty for a character outside the row's table: its cells then keep what they show.
std::string_view valueText(const Settings& s, int16_t row) {
    if (const FlagRow* f = flagRow(row)) return s.*(f->field) ? f->yes : f->no;
    const CycleRow* c = cycleRow(row);
    const size_t i = c->cycle.find(char(s.*(c->field)));
    return i == std::string_view::npos ? std::string_view{} : c->texts[i];
}

void stepValue(Settings& s, int16_t row, bool forward) {
    if (const FlagRow* f = flagRow(row)) {
        s.*(f->field) = !(s.*(f->field));
        return;
    }
    const CycleRow* c = cycleRow(row);
    const size_t i = c->cycle.find(char(s.*(c->field)));
    if (i == std::string_view::npos) return;
    const size_t n = c->cycle.size();
    s.*(c->field) = uint8_t(c->cycle[forward ? (i + 1) % n : (i + n - 1) % n]);
}

}  // namespace

void editDefaults(Program& p) {
    Console& con = p.console;
    p.saveScreen(p.menuSave);
    drawBox(con, doubleFrame, 16, 6, 64, 19, {lightCyan, cyan, white}, "VX Default Settings", true, true);
    con.setBackColor(cyan);
    for (int16_t row = firstRow; row <= lastRow; ++row) {
        con.moveTo(labelColumn, row);
        writeMarkup(con, labels[size_t(row - firstRow)]);
    }

    BarCursor bar(con, valueBar);
    const ClickKeysScope clicks(con, [&bar](const MouseClick& c) { return defaultsClickKeys(bar.row(), c); });
    bool done = false;
    while (!done) {
        con.setBackColor(cyan);
        con.setTextColor(black);
        for (int16_t r = firstRow; r <= lastRow; ++r) {
            const std::string_view text = valueText(p.settings, r);
            if (text.empty()) continue;
            con.moveTo(valueColumn, r);
            con.putText(text);
        }
        bar.highlight();

        const uint8_t key = p.readUpperKey();
        if (key == keyEnter || key == keyEscape) {
            done = true;
        } else if (keyUp(key) || keyDown(key)) {
            bar.move(key);
        } else if (key == ' ' || keyRight(key)) {
            stepValue(p.settings, bar.row(), true);
        } else if (keyLeft(key)) {
            stepValue(p.settings, bar.row(), false);
        } else if (keyHelp(key)) {
            showDefaultsHelp(p);
        }
    }
    p.restoreScreen(p.menuSave, true);
}

std::string defaultsClickKeys(int16_t barRow, const MouseClick& click) {
    using Button = MouseClick::Button;
    if (click.button == Button::wheelUp) return extendedKey(scan::up);
    if (click.button == Button::wheelDown) return extendedKey(scan::down);
    if (onHelpHint(click)) return extendedKey(scan::f1);
    if (!valueBar.holdsRow(click.y) || click.x < boxInsideFirst || click.x > boxInsideLast) return {};
    const bool onValue = click.y == barRow && click.x >= valueColumn && click.x <= barLast;
    if (click.button == Button::right) return onValue ? extendedKey(scan::left) : std::string();
    if (onValue) return extendedKey(scan::right);
    return barKeys(valueBar, barRow, click.y);
}

void showDefaultsHelp(Program& p) {
    showHelpWindow(p, 18, 9, 62, 17,
                   {{11, "Use Up/Down Arrows To Select Item"},
                    {13, "Use Left/Right Arrows To Change"},
                    {15, "<ESC> Or <ENTER> To Return To Main Menu"}});
}

}  // namespace doduv
