// The colour editor: "Sample Screen" at (3,4)-(77,16), "Change Colors" at
// (25,19)-(55,21) with the item name centred on row 20; help at (15,8)-(65,18).
#include "editors/color_editor.h"

#include <array>
#include <string_view>

#include "base/pc_keys.h"
#include "editors/help_window.h"
#include "editors/sample_screen.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"
#include "screen/screen_text.h"
#include "settings/setting_table.h"

namespace doduv {

namespace {

struct ColorItem {
    std::string_view name;
    int16_t Settings::*field;
};

// The items in the editor's order, from the settings table.
constexpr std::array<ColorItem, 7> items = [] {
    std::array<ColorItem, 7> out{};
    for (const SettingRow& r : settingRows)
        if (r.editor.in == Editor::colors) out.at(size_t(r.editor.row - 1)) = {r.editor.label, r.number};
    return out;
}();

// Seven screen colours, one an item.
constexpr bool everyItemIsOneScreenColor() {
    size_t placed = 0;
    for (const SettingRow& r : settingRows)
        placed += r.editor.in == Editor::colors && r.kind == SettingKind::screenColor;
    for (const ColorItem& item : items)
        if (item.field == nullptr || item.name.empty()) return false;
    return placed == items.size();
}
static_assert(everyItemIsOneScreenColor());

// Not the item order: randomising draws in this order.
constexpr std::array<int16_t Settings::*, 7> randomOrder = {
    &Settings::borderColor, &Settings::sizeColor, &Settings::normalColor, &Settings::highlightColor,
    &Settings::pauseColor,  &Settings::timeColor, &Settings::dateColor,
};

// Any of the seven fields holding 16 after a step up (0 after a step down) wraps, not only
// the stepped one; other values from the file outside 1-15 just move by one.
void stepColor(Settings& s, int16_t Settings::*field, bool up) {
    s.*field = int16_t(s.*field + (up ? 1 : -1));
    for (const ColorItem& item : items) {
        int16_t& v = s.*(item.field);
        if (up && v == 16) v = 1;
        if (!up && v == 0) v = 15;
    }
}

// The item's name stands centred in 21 cells cleared in light grey.
constexpr int16_t nameRow = 20, nameFirst = 30, nameLast = 50;

}  // namespace

std::string colorsClickKeys(const MouseClick& click) {
    using Button = MouseClick::Button;
    if (click.button == Button::wheelUp) return extendedKey(scan::up);
    if (click.button == Button::wheelDown) return extendedKey(scan::down);
    if (onHelpHint(click)) return extendedKey(scan::f1);
    if (click.y != nameRow || click.x < nameFirst || click.x > nameLast) return {};
    if (click.button == Button::left) return extendedKey(scan::right);
    return extendedKey(scan::left);
}

void editColors(Program& p) {
    Console& con = p.console;
    p.saveScreen(p.menuSave);
    p.restoreScreen(p.backgroundSave, false);
    drawBox(con, doubleFrame, 3, 4, 77, 16, {lightGreen, green, white}, "Sample Screen", false, true);
    drawBox(con, doubleFrame, 25, 19, 55, 21, {lightCyan, cyan, yellow}, "Change Colors", true, true);

    size_t item = 0;
    const ClickKeysScope clicks(con, colorsClickKeys);
    bool done = false;
    while (!done) {
        drawSampleScreen(p);
        con.setBackColor(lightGrey);
        con.setTextColor(black);
        con.moveTo(1, nameRow);
        writeCentered(con, "                     ");  // 21 blanks wipe a longer name
        writeCentered(con, items[item].name);
        con.setFocus(centeredColumn(items[item].name), nameRow);

        const uint8_t key = p.readUpperKey();
        if (key == keyEnter || key == keyEscape) {
            done = true;
        } else if (keyUp(key)) {
            item = item == 0 ? items.size() - 1 : item - 1;
        } else if (keyDown(key)) {
            item = item == items.size() - 1 ? 0 : item + 1;
        } else if (keyRight(key)) {
            stepColor(p.settings, items[item].field, true);
        } else if (keyLeft(key)) {
            stepColor(p.settings, items[item].field, false);
        } else if (keyHelp(key)) {
            showColorsHelp(p);
        } else if (key == 'R') {
            for (int16_t Settings::*field : randomOrder) p.settings.*field = int16_t(con.randomBelow(15) + 1);
        }
    }
    p.restoreScreen(p.menuSave, true);
}

void showColorsHelp(Program& p) {
    showHelpWindow(p, 15, 8, 65, 18,
                   {{10, "Use Up/Down Arrows To Select Item"},
                    {12, "Use Left/Right Arrows To Change Its Color"},
                    {14, "Press <R> To Randomize Colors"},
                    {16, "<ESC> Or <ENTER> To Return To Main Menu"}});
}

}  // namespace doduv
