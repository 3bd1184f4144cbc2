/*
 * Repaints cells through the console's ordinary write path, so each painting helper leaves the
 * console's colours and cursor changed. Bars are recoloured cell by cell with the characters kept,
 * while markers overwrite the cells just outside an item.
 */
#include "screen/cell_helpers.h"

namespace doduv {

uint8_t cellChar(const Console& con, int16_t x, int16_t y) { return con.cellAt(x, y).ch; }

void recolorCell(Console& con, int16_t x, int16_t y, int16_t text, int16_t back) {
    uint8_t ch = cellChar(con, x, y);
    con.setTextColor(text);
    con.setBackColor(back);
    con.moveTo(x, y);
    con.putChar(ch);
}

void highlightBar(Console& con, int16_t row, int16_t first, int16_t last) {
    for (int16_t x = first; x <= last; ++x) recolorCell(con, x, row, black, lightGrey);
}

void unhighlightBar(Console& con, int16_t row, int16_t first, int16_t last, int16_t text, int16_t back) {
    for (int16_t x = first; x <= last; ++x) recolorCell(con, x, row, text, back);
}

// The item covers columns x to x + width - 1: at x 10 and width 5 the markers land in columns 9
// and 15.
void drawMarkers(Console& con, int16_t x, int16_t y, int16_t width, uint8_t left, uint8_t right) {
    con.setTextColor(white);
    con.setBackColor(black);
    con.moveTo(int16_t(x - 1), y);
    con.putChar(left);
    con.moveTo(int16_t(x + width), y);
    con.putChar(right);
}

void eraseMarkers(Console& con, int16_t x, int16_t y, int16_t width) {
    con.setTextColor(black);
    con.setBackColor(black);
    con.moveTo(int16_t(x - 1), y);
    con.putChar(' ');
    con.moveTo(int16_t(x + width), y);
    con.putChar(' ');
}

void setCursorShape(Console& con, uint8_t start, uint8_t end) {
    if (start == 0 && end == 0)
        con.setCursorType(hiddenCursorStart, 0);
    else
        con.setCursorType(start, end);
}

}  // namespace doduv
