// The default settings editor: labels from column 20, values from column 47 on
// rows 9-17 of the "VX Default Settings" window (16,6)-(64,19); help at (18,9)-(62,17).
#include "editors/default_settings_editor.h"

#include <array>
#include <string>
#include <string_view>

#include "base/pc_keys.h"
#include "editors/help_window.h"
#include "screen/bar_cursor.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "settings/setting_table.h"

namespace doduv {

namespace {

constexpr int16_t firstRow = 9, lastRow = 17, labelColumn = 20, valueColumn = 47, barLast = 60;
constexpr BarLayout valueBar{firstRow, lastRow, 1, valueColumn, barLast, black, cyan};
constexpr int16_t boxInsideFirst = 17, boxInsideLast = 63;  // the window is columns 16-64
constexpr size_t labelWidth = 26;                           // the label, a blank and the dot leader

// The setting of each screen row, from the settings table: its place in settingRows (their
// count for none). Places, not pointers, so that the check below stays a constant
// expression in the sanitizers' build too.
constexpr std::array<size_t, lastRow - firstRow + 1> rowSettings = [] {
    std::array<size_t, lastRow - firstRow + 1> rows{};
    rows.fill(std::size(settingRows));
    for (size_t i = 0; i < std::size(settingRows); ++i)
        if (settingRows[i].editor.in == Editor::defaults) rows.at(size_t(settingRows[i].editor.row - firstRow)) = i;
    return rows;
}();

// Nine settings, one a row, each a flag or a character whose label and texts fit.
constexpr bool everyRowHoldsAFlagOrACharacter() {
    size_t placed = 0;
    for (const SettingRow& r : settingRows) placed += r.editor.in == Editor::defaults;
    if (placed != rowSettings.size()) return false;
    for (const size_t i : rowSettings) {
        if (i >= std::size(settingRows)) return false;
        const SettingRow& r = settingRows[i];
        if ((r.kind != SettingKind::flag && r.kind != SettingKind::character) ||
            r.editor.label.size() + 2 > labelWidth || r.editor.text(0).size() > size_t(barLast - valueColumn + 1))
            return false;
    }
    return true;
}
static_assert(everyRowHoldsAFlagOrACharacter());

const SettingRow& settingAt(int16_t row) { return settingRows[rowSettings[size_t(row - firstRow)]]; }

// Yellow label, white dot leader: 26 characters on every row.
std::string labelMarkup(const SettingRow& r) {
    const std::string_view label = r.editor.label;
    std::string markup = colorMark + std::to_string(yellow) + std::string(label) + ' ';
    return markup + colorMark + std::to_string(white) + std::string(labelWidth - label.size() - 1, '.');
}

// Empty for a character outside the row's choices: its cells then keep what they show.
std::string_view valueText(const Settings& s, int16_t row) {
    const SettingRow& r = settingAt(row);
    if (r.kind == SettingKind::flag) return r.editor.text(flagIn(s, r) ? 0 : 1);
    const size_t i = r.choices.find(char(characterIn(s, r)));
    return i == std::string_view::npos ? std::string_view{} : r.editor.text(i);
}

// A flag turns over either way; a character steps through its choices, and stays where it
// is when it is none of them.
void stepValue(Settings& s, int16_t row, bool forward) {
    const SettingRow& r = settingAt(row);
    if (r.kind == SettingKind::flag) {
        flagIn(s, r) = !flagIn(s, r);
        return;
    }
    uint8_t& c = characterIn(s, r);
    const size_t i = r.choices.find(char(c));
    if (i == std::string_view::npos) return;
    const size_t n = r.choices.size();
    c = uint8_t(r.choices[forward ? (i + 1) % n : (i + n - 1) % n]);
}

}  // namespace

void editDefaults(Program& p) {
    Console& con = p.console;
    p.saveScreen(p.menuSave);
    drawBox(con, doubleFrame, 16, 6, 64, 19, {lightCyan, cyan, white}, "VX Default Settings", true, true);
    con.setBackColor(cyan);
    for (int16_t row = firstRow; row <= lastRow; ++row) {
        con.moveTo(labelColumn, row);
        writeMarkup(con, labelMarkup(settingAt(row)));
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
        // The row's label, its value to the right: a braille window or a screen reader
        // starting at the cursor gets the setting's name before its value.
        con.setFocus(labelColumn, bar.row());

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
    // Only the bar's own row counts: a left click on another row's value moves the bar there, and
    // a second click is needed to change it.
    const bool onValue = click.y == barRow && click.x >= valueColumn && click.x <= barLast;
    if (click.button == Button::right) return onValue ? extendedKey(scan::left) : std::string();
    if (onValue) return extendedKey(scan::right);
    return barKeys(valueBar, barRow, click.y);
}

// Draws over the editor using popupSave, so the menu copy that editDefaults holds in menuSave
// stays intact.
void showDefaultsHelp(Program& p) {
    showHelpWindow(p, 18, 9, 62, 17,
                   {{11, "Use Up/Down Arrows To Select Item"},
                    {13, "Use Left/Right Arrows To Change"},
                    {15, "<ESC> Or <ENTER> To Return To Main Menu"}});
}

}  // namespace doduv
