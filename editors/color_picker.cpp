// The colour picker's window, swatches and key loop. The screen under it goes into
// popupSave on opening and comes back, released, on closing.
#include "editors/color_picker.h"

#include "screen/boxes.h"
#include "screen/cell_helpers.h"

namespace doduv {

namespace {
constexpr uint8_t fullBlock = 219;  // █
constexpr int16_t firstColumn = 12, lastColumn = 68, topRow = 18, bottomRow = 20;
constexpr int16_t swatchWidth = 2;
constexpr int16_t blinking = 16;

// Right and Down run through the swatches row by row; Left and Up run back.
SwatchCell moveSwatch(SwatchCell s, uint8_t key) {
    const int16_t otherRow = s.row == topRow ? bottomRow : topRow;
    if (keyRight(key)) {
        if (s.column < lastColumn) return {int16_t(s.column + 4), s.row};
        return {firstColumn, otherRow};
    }
    if (keyLeft(key)) {
        if (s.column > firstColumn) return {int16_t(s.column - 4), s.row};
        return {lastColumn, otherRow};
    }
    if (keyDown(key)) {
        if (s.row == topRow) return {s.column, bottomRow};
        if (s.column < lastColumn) return {int16_t(s.column + 4), topRow};
        return {firstColumn, topRow};
    }
    if (keyUp(key)) {
        if (s.row == bottomRow) return {s.column, topRow};
        if (s.column > firstColumn) return {int16_t(s.column - 4), bottomRow};
        return {lastColumn, bottomRow};
    }
    return s;
}

void drawSwatchMarkers(Console& con, SwatchCell s) { drawMarkers(con, s.column, s.row, swatchWidth, '<', '>'); }
}  // namespace

SwatchCell swatchPosition(int16_t colour) {
    if (colour >= 1 && colour <= 15) return {int16_t(8 + 4 * colour), topRow};
    if (colour >= 17 && colour <= 31) return {int16_t(8 + 4 * (colour - blinking)), bottomRow};
    return {firstColumn, topRow};
}

void drawSwatches(Console& con) {
    con.setBackColor(black);
    con.moveTo(firstColumn, con.cursorY());
    for (int16_t c = 1; c <= 31; ++c) {
        if (c == blinking) continue;
        con.setTextColor(c);
        con.putChar(fullBlock);
        con.putChar(fullBlock);
        con.moveTo(int16_t(con.cursorX() + 2), con.cursorY());
        if (c == 15) con.moveTo(firstColumn, int16_t(con.cursorY() + 2));
    }
}

void pickColor(Program& p, int16_t entry, const std::string& newExt) {
    if (entry < 1 || entry > extColorCount)
        failProgram(1, "doduv: internal error: colour picker opened on entry " + std::to_string(entry));
    Console& con = p.console;
    const std::string ext = newExt;
    p.saveScreen(p.popupSave);
    drawBox(con, singleFrame, 8, 16, 73, 22, lightBlue, blue, white, "Select Color", false, true);
    con.moveTo(1, topRow);
    drawSwatches(con);
    SwatchCell cursor = swatchPosition(p.settings.entry(entry).color);
    drawSwatchMarkers(con, cursor);

    for (bool done = false; !done;) {
        const uint8_t key = p.readUpperKey();
        if (key == keyEnter) {
            int16_t chosen = int16_t((cursor.column - 8) / 4);
            if (cursor.row == bottomRow) chosen = int16_t(chosen + blinking);
            ExtColorEntry& e = p.settings.entry(entry);
            if (entry != 1) e.ext = ext.substr(0, 5);
            e.color = chosen;
            done = true;
        } else if (key == keyEscape) {
            done = true;
        } else if (keyRight(key) || keyLeft(key) || keyDown(key) || keyUp(key)) {
            eraseMarkers(con, cursor.column, cursor.row, swatchWidth);
            cursor = moveSwatch(cursor, key);
            drawSwatchMarkers(con, cursor);
        }
    }
    // The restored screen replaces the markers.
    p.restoreScreen(p.popupSave, true);
}

}  // namespace doduv
