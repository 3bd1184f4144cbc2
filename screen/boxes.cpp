// drawBox paints as if cell by cell through moveTo and putChar, in the order the frame's
// rules give (top row, inner rows, bottom row, shadow, title). A row that lies on the screen
// goes through one moveTo and one putText, which writes the same cells in the same order.
#include "screen/boxes.h"

#include <array>

#include "screen/cell_helpers.h"

namespace doduv {

namespace {

struct FramePieces {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FramePieces doubleLines{201, 187, 200, 188, 205, 186};  // ╔ ╗ ╚ ╝ ═ ║
constexpr FramePieces singleLines{218, 191, 192, 217, 196, 179};  // ┌ ┐ └ ┘ ─ │

// Cells x1 to x2 of row y, charAt(x) in each, as moveTo and putChar would write them. A
// move off the screen is ignored, so a row that leaves it goes cell by cell, each character
// where the cursor then is. No piece of a box is a character that acts (7, 8, 10, 13).
template <typename CharAt>
void putRow(Console& con, int x1, int x2, int y, CharAt charAt) {
    if (x1 > x2) return;
    if (x1 >= 1 && x2 <= screenWidth && y >= 1 && y <= screenHeight) {
        std::array<char, screenWidth> row;
        for (int x = x1; x <= x2; ++x) row[size_t(x - x1)] = char(charAt(x));
        con.moveTo(int16_t(x1), int16_t(y));
        con.putText(std::string_view(row.data(), size_t(x2 - x1 + 1)));
        return;
    }
    for (int x = x1; x <= x2; ++x) {
        con.moveTo(int16_t(x), int16_t(y));
        con.putChar(charAt(x));
    }
}

// The bracket columns of the title window; outside the box without a title, so the top
// edge is unbroken.
struct TitleWindow {
    int a, b;
};
TitleWindow titleWindow(int x1, int x2, int n) {
    if (n == 0) return {x1 - 10, x1 - 10};
    const int len = n + 2;
    const int a = roundHalfAway(x2 - x1 - len, 2) + x1 - 1;
    return {a, a + len + 1};
}

void paintTopRow(Console& con, const FramePieces& f, int x1, int y1, int x2, TitleWindow t, bool titled) {
    putRow(con, x1, x2, y1, [&](int x) {
        if (x == x1) return f.topLeft;
        if (x == x2) return f.topRight;
        if (!titled || x < t.a || x > t.b) return f.horizontal;
        return uint8_t(x == t.a ? '[' : x == t.b ? ']' : ' ');
    });
}

// With fillInside no, the blanks take background 0, and the right edge the box's again.
void paintInnerRows(Console& con, const FramePieces& f, int x1, int y1, int x2, int y2, int16_t back, bool fillInside) {
    if (x2 < x1) return;
    auto edgeOrBlank = [&](int x) { return x == x1 || x == x2 ? f.vertical : uint8_t(' '); };
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        if (fillInside) {
            putRow(con, x1, x2, y, edgeOrBlank);
            continue;
        }
        putRow(con, x1, x1, y, edgeOrBlank);
        if (x2 == x1) continue;
        con.setBackColor(black);
        putRow(con, x1 + 1, x2 - 1, y, edgeOrBlank);
        con.setBackColor(back);
        putRow(con, x2, x2, y, edgeOrBlank);
    }
}

void paintBottomRow(Console& con, const FramePieces& f, int x1, int x2, int y2) {
    putRow(con, x1, x2, y2, [&](int x) { return x == x1 ? f.bottomLeft : x == x2 ? f.bottomRight : f.horizontal; });
}

// The row below the box, two columns right, then two columns right of the box from its
// second row down: dark grey on black over the characters already there.
void paintShadow(Console& con, int x1, int y1, int x2, int y2) {
    for (int x = x1 + 2; x <= x2 + 2; ++x) recolorCell(con, int16_t(x), int16_t(y2 + 1), shadowText, shadowBack);
    for (int y = y1 + 1; y <= y2; ++y) {
        recolorCell(con, int16_t(x2 + 1), int16_t(y), shadowText, shadowBack);
        recolorCell(con, int16_t(x2 + 2), int16_t(y), shadowText, shadowBack);
    }
}

}  // namespace

int roundHalfAway(int numerator, int denominator) {
    int q = numerator / denominator, r = numerator % denominator;
    if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -denominator : denominator))
        q += ((numerator < 0) != (denominator < 0)) ? -1 : 1;
    return q;
}

void drawBox(Console& con, int16_t style, int16_t x1, int16_t y1, int16_t x2, int16_t y2, BoxColors colors,
             std::string_view title, bool fillInside, bool shadow) {
    const FramePieces& f = style == doubleFrame ? doubleLines : singleLines;
    const int n = int(title.size());
    const TitleWindow t = titleWindow(x1, x2, n);
    con.setTextColor(colors.frame);
    con.setBackColor(colors.back);
    paintTopRow(con, f, x1, y1, x2, t, n > 0);
    paintInnerRows(con, f, x1, y1, x2, y2, colors.back, fillInside);
    paintBottomRow(con, f, x1, x2, y2);
    if (shadow) paintShadow(con, x1, y1, x2, y2);
    if (n > 0) {
        con.setTextColor(colors.title);
        con.setBackColor(colors.back);
        con.moveTo(int16_t(t.a + 2), y1);
        con.putText(title);
    }
}

}  // namespace doduv
