// Single-cell operations: reading a cell, recolouring it in place, the highlight
// bar of menus and lists, the markers beside a selected item, and the cursor shape.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace doduv {

uint8_t cellChar(const Console& con, int16_t x, int16_t y);
void recolorCell(Console& con, int16_t x, int16_t y, int16_t text, int16_t back);
void highlightBar(Console& con, int16_t row, int16_t first, int16_t last);
void unhighlightBar(Console& con, int16_t row, int16_t first, int16_t last, int16_t text, int16_t back);
void drawMarkers(Console& con, int16_t x, int16_t y, int16_t width, uint8_t left, uint8_t right);
void eraseMarkers(Console& con, int16_t x, int16_t y, int16_t width);

// 0, 0 always means hidden: a one-line cursor at scan line 0 cannot be asked for.
void setCursorShape(Console& con, uint8_t start, uint8_t end);
inline void hideCursor(Console& con) { setCursorShape(con, 0, 0); }
// The two-line underline cursor of an 8-line character cell.
constexpr uint8_t underlineStart = 6, underlineEnd = 7;
inline void showCursor(Console& con) { setCursorShape(con, underlineStart, underlineEnd); }
constexpr uint8_t hiddenCursorStart = 32;

}  // namespace doduv
