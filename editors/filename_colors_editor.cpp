// The "Extensions And Colors" grid, the "Commands" legend, the "Edit Extension"
// window and the help window. The grid is drawn by relative cursor moves, so an
// entry shorter than 5 characters shifts the rest of its row; the cursor cells stay put.
#include "editors/filename_colors_editor.h"

#include "base/pc_keys.h"
#include "editors/color_picker.h"
#include "editors/help_window.h"
#include "ending/program_exit.h"
#include "screen/boxes.h"
#include "screen/cell_helpers.h"
#include "screen/click_keys.h"
#include "screen/line_field.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {
// The corner cells follow from the grid's shape: six columns 10 apart end at 13 + 50 = 63, five
// rows at 8 + 4 = 12. A change to extensionGrid must be matched here, since extensionEntry tests
// its cell against these.
constexpr int16_t firstColumn = 13, lastColumn = 63, firstRow = 8, lastRow = 12;
constexpr int16_t entryWidth = 5;
constexpr uint8_t leftMarker = 17, rightMarker = 16;  // ◄ ►
inline constexpr const char* emptyEntryMark = "<\xC4>";

constexpr GridLayout entryLayout{extensionGrid, extensionCell, entryWidth, leftMarker, rightMarker};

void putAt(Console& con, int16_t x, int16_t y, std::string_view text) {
    con.moveTo(x, y);
    con.putText(text);
}
}  // namespace

GridCell extensionCell(int entry) {
    // Entries run along the row first. Entry 8 has index 7: 7 mod 6 = 1 gives column 23, and 7 / 6
    // = 1 gives row 9.
    return {int16_t(firstColumn + 10 * ((entry - 1) % 6)), int16_t(firstRow + (entry - 1) / 6)};
}

int extensionEntry(GridCell cell) {
    // The inverse of extensionCell: (23, 9) gives 6 x 1 + 1 + 1 = 8. The modulo alone is not
    // enough, because column 3 also lies a multiple of 10 from 13 and would pass.
    if (cell.row < firstRow || cell.row > lastRow || cell.column < firstColumn || cell.column > lastColumn ||
        (cell.column - firstColumn) % 10 != 0)
        return 0;
    return 6 * (cell.row - firstRow) + (cell.column - firstColumn) / 10 + 1;
}

void editFilenameColors(Program& p) {
    Console& con = p.console;
    // The menu is saved before the title screen is painted over it. The title's slot is kept
    // (false) for later use; menuSave is released when ESC puts the menu back.
    p.saveScreen(p.menuSave);
    p.restoreScreen(p.backgroundSave, false);
    drawFilenameColorsFrame(p);
    drawExtensionGrid(p);
    GridSelection entry(con, entryLayout, 1);
    entry.drawMarkers();

    // The handler holds entry by reference, so a click is judged from where the cursor is at that
    // moment. Declared after entry, the scope is destroyed before it.
    const ClickKeysScope clicks(con,
                                [&entry](const MouseClick& c) { return filenameColorsClickKeys(entry.item(), c); });
    for (bool done = false; !done;) {
        // "<DIR>" stands at its cursor column, the others one column right of theirs.
        con.setFocus(int16_t(entry.cell().column + (entry.item() == 1 ? 0 : 1)), entry.cell().row);
        const uint8_t key = p.readUpperKey();
        if (key == keyEscape) {
            done = true;
        } else if (key == keyEnter || key == 'C') {
            editExtEntry(p, entry.cell().column, entry.cell().row, key == 'C');
        } else if (keyHelp(key)) {
            showFilenameColorsHelp(p);
        } else {
            entry.move(key);
        }
    }
    p.restoreScreen(p.menuSave, true);
}

std::string filenameColorsClickKeys(int entry, const MouseClick& click) {
    if (onHelpHint(click)) return extendedKey(scan::f1);
    if (click.button != MouseClick::Button::left) return {};
    const int hit = gridItemAt(entryLayout, click.x, click.y);
    if (hit == 0) return {};
    // A click on the cursor's own entry becomes Enter and opens it; one on another entry only
    // moves there, so editing that one takes a second click.
    return hit == entry ? std::string(1, char(keyEnter)) : gridKeys(extensionGrid, entry, hit);
}

void drawFilenameColorsFrame(Program& p) {
    Console& con = p.console;
    drawBox(con, doubleFrame, 11, 7, 69, 13, {lightRed, red, yellow}, "Extensions And Colors", false, true);
    drawBox(con, doubleFrame, 15, 16, 65, 18, {lightCyan, cyan, yellow}, "Commands", true, true);
    con.setTextColor(black);
    con.setBackColor(cyan);
    putAt(con, 19, 17, "ENTER");
    putAt(con, 36, 17, "C");
    putAt(con, 51, 17, "ESC");
    con.setTextColor(white);
    con.setBackColor(cyan);
    putAt(con, 18, 17, "<");
    putAt(con, 35, 17, "<");
    putAt(con, 50, 17, "<");
    putAt(con, 24, 17, "> = Edit");
    putAt(con, 37, 17, "> = Clear");
    putAt(con, 54, 17, "> = Quit");
}

void drawExtensionGrid(Program& p) {
    Console& con = p.console;
    con.moveTo(9, firstRow);
    con.setBackColor(black);
    int count = 0;
    for (int n = 1; n <= extColorCount; ++n) {
        // Entry 1 starts at 9 + 4 = 13. Its five characters and the extra cell after them leave
        // the cursor at 19, and 5 more give 24, one right of entry 2's cell at 23. Later rows
        // start at 9 + 5 = 14.
        con.moveTo(int16_t(con.cursorX() + (n == 1 ? 4 : 5)), con.cursorY());
        const ExtColorEntry& e = p.settings.entry(n);
        if (!e.ext.empty()) {
            con.setTextColor(int16_t(e.color & 0xFF));
            con.putText(e.ext);
            // "<DIR>" stands at its cursor column, the others one column right of theirs.
            if (n == 1) con.moveTo(int16_t(con.cursorX() + 1), con.cursorY());
        } else {
            con.setTextColor(darkGrey);
            con.putText(emptyEntryMark);
            con.moveTo(int16_t(con.cursorX() + 2), con.cursorY());
        }
        if (++count == 6) {
            count = 0;
            con.moveTo(9, int16_t(con.cursorY() + 1));
        }
    }
}

// C empties any entry but the first, which it leaves unchanged. Enter on entry 1 goes to the
// colour picker with no text; on the others it asks for the text first. New text is not stored
// here but handed to pickColor.
void editExtEntry(Program& p, int16_t column, int16_t row, bool clear) {
    Console& con = p.console;
    const int n = extensionEntry({column, row});
    if (n == 0) failInternal("no extension entry at column " + std::to_string(column) + ", row " + std::to_string(row));
    ExtColorEntry& entry = p.settings.entry(n);
    std::string editText;
    if (clear && n != 1) {
        entry = ExtColorEntry{};
    } else {
        p.saveScreen(p.popupSave);
        if (n != 1) {
            drawBox(con, singleFrame, 23, 13, 56, 15, {lightMagenta, magenta, white}, "Edit Extension", true, true);
            con.moveTo(28, 14);
            con.setTextColor(yellow);
            con.setBackColor(lightMagenta);  // the background keeps the low three bits: magenta
            con.putText("Enter New Extension: ");
            con.setTextColor(white);
            showCursor(con);
            // The prompt's 21 characters from column 28 leave the cursor at 49, so the old
            // extension appears exactly where the field begins.
            con.putText(entry.ext);
            {
                // The field waits for typed characters: a click means nothing there.
                const ClickKeysScope noClicks(con, nullptr);
                editText = readField(con, extTypedMax, 49, 14);
            }
            hideCursor(con);
            // An empty answer stands for the present extension. Text that fails the check opens no
            // picker, and the entry stays as it was.
            if (editText.empty()) editText = entry.ext;
            if (isValidExtension(editText)) padText(editText, extStoredWidth, true);
        }
        // The edit window is gone before the picker opens: they never share the screen.
        p.restoreScreen(p.popupSave, true);
        if (!clear && (n == 1 || isValidExtension(editText))) pickColor(p, int16_t(n), editText);
    }
    drawExtensionGrid(p);
    drawItemMarkers(con, entryLayout, {column, row});
}

void showFilenameColorsHelp(Program& p) {
    // Column 21 lines the continuation up under "Edits", which follows the eight characters of
    // "<ENTER> " from column 13.
    showHelpWindow(p, 10, 6, 70, 18,
                   {{8, "Use Arrow Keys (Or KeyPad) To Maneuver Cursor."},
                    {10, "<ENTER> Edits The Entry Highlighted By The Cursor. You", 13},
                    {11, "Will Then Be Allowed To Enter A New Extension,", 21},
                    {12, "And A New Color.", 21},
                    {14, "<C> Clears The Entry Highlighted By The Cursor."},
                    {16, "<ESC> To Return To Main Menu."}});
}

}  // namespace doduv
