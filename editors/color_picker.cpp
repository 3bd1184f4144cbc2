// The colour picker's window, swatches and key loop. The screen under it goes into
// popupSave on opening and comes back, released, on closing.
#include "editors/color_picker.h"

#include "base/pc_keys.h"
#include "ending/program_exit.h"
#include "screen/boxes.h"
#include "screen/click_keys.h"

namespace doduv {

namespace {
constexpr uint8_t fullBlock = 219;  // █
constexpr int16_t firstColumn = 12, lastColumn = 68, topRow = 18, bottomRow = 20;
constexpr int16_t swatchWidth = 2;
constexpr int16_t blinking = 16;

// The drawing of the markers, the key moves and the click lookup share this one layout, so a
// swatch moved in swatchCell must move in swatchAt and drawSwatches too.
constexpr GridLayout swatchLayout{swatchGrid, swatchCell, swatchWidth, '<', '>'};

// The swatch of a stored colour; anything not a swatch's colour goes to colour 1's.
int swatchForColor(int16_t colour) {
    if (colour >= 1 && colour <= 15) return colour;
    // Colour 16 has no swatch, so the blinking colours sit one lower: 17 gives swatch 16, 31 gives
    // swatch 30.
    if (colour >= 17 && colour <= 31) return colour - 1;
    return 1;
}
}  // namespace

GridCell swatchCell(int swatch) {
    // Swatches 1 and 16 both come to 1 here, so both stand at column 12, on rows 18 and 20.
    const int colour = (swatch - 1) % 15 + 1;
    return {int16_t(8 + 4 * colour), swatch <= 15 ? topRow : bottomRow};
}

int swatchAt(GridCell cell) {
    if ((cell.row != topRow && cell.row != bottomRow) || cell.column < firstColumn || cell.column > lastColumn ||
        cell.column % 4 != 0)
        return 0;
    // The inverse of swatchCell: column 12 on row 20 gives 1 + 15 = 16.
    return (cell.column - 8) / 4 + (cell.row == bottomRow ? 15 : 0);
}

int16_t swatchColor(int swatch) { return int16_t(swatch <= 15 ? swatch : swatch + 1); }

GridCell swatchPosition(int16_t colour) { return swatchCell(swatchForColor(colour)); }

std::string pickerClickKeys(int swatch, const MouseClick& click) {
    if (click.button != MouseClick::Button::left) return {};
    const int hit = gridItemAt(swatchLayout, click.x, click.y);
    // The keys start from the current swatch, so the caller must pass where the cursor is now; the
    // Enter at the end makes one click both choose and close.
    return hit == 0 ? std::string() : gridKeys(swatchGrid, swatch, hit) + char(keyEnter);
}

void drawSwatches(Console& con) {
    con.setBackColor(black);
    con.moveTo(firstColumn, con.cursorY());
    for (int16_t c = 1; c <= 31; ++c) {
        // Skipped without moving the cursor: colour 15 has already sent it to column 12 two rows
        // down, where 17 belongs.
        if (c == blinking) continue;
        con.setTextColor(c);
        con.putChar(fullBlock);
        con.putChar(fullBlock);
        con.moveTo(int16_t(con.cursorX() + 2), con.cursorY());
        if (c == 15) con.moveTo(firstColumn, int16_t(con.cursorY() + 2));
    }
}

void pickColor(Program& p, int16_t entry, const std::string& newExt) {
    if (entry < 1 || entry > extColorCount) failInternal("colour picker opened on entry " + std::to_string(entry));
    Console& con = p.console;
    // Copied before the key loop, so Enter stores the text as passed even if the caller's string
    // changes meanwhile.
    const std::string ext = newExt;
    p.saveScreen(p.popupSave);
    drawBox(con, singleFrame, 8, 16, 73, 22, {lightBlue, blue, white}, "Select Color", false, true);
    con.moveTo(1, topRow);
    drawSwatches(con);
    GridSelection swatch(con, swatchLayout, swatchForColor(p.settings.entry(entry).color));
    swatch.drawMarkers();

    // Holds swatch by reference to see its current item at each click, so swatch must be declared
    // first and outlive this scope.
    const ClickKeysScope clicks(con, [&swatch](const MouseClick& c) { return pickerClickKeys(swatch.item(), c); });
    for (bool done = false; !done;) {
        con.setFocus(swatch.cell().column, swatch.cell().row);
        const uint8_t key = p.readUpperKey();
        if (key == keyEnter) {
            ExtColorEntry& e = p.settings.entry(entry);
            // Entry 1 keeps its ext and takes only the colour; for others, text beyond five
            // characters is cut.
            if (entry != 1) e.ext = ext.substr(0, 5);
            e.color = swatchColor(swatch.item());
            done = true;
        } else if (key == keyEscape) {
            done = true;
        } else {
            swatch.move(key);
        }
    }
    // The restored screen replaces the markers.
    p.restoreScreen(p.popupSave, true);
}

}  // namespace doduv
