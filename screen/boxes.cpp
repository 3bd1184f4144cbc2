#include "screen/boxes.h"

#include "screen/cell_helpers.h"

namespace doduv {

namespace {
struct FramePieces {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FramePieces doubleLines{201, 187, 200, 188, 205, 186};  // ╔ ╗ ╚ ╝ ═ ║
constexpr FramePieces singleLines{218, 191, 192, 217, 196, 179};  // ┌ ┐ └ ┘ ─ │
}  // namespace

int roundHalfAway(int numerator, int denominator) {
    int q = numerator / denominator, r = numerator % denominator;
    if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -denominator : denominator))
        q += ((numerator < 0) != (denominator < 0)) ? -1 : 1;
    return q;
}

void drawBox(Console& con, int16_t style, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t frameColor,
             int16_t backColor, int16_t titleColor, std::string_view title, bool fillInside, bool shadow) {
    const FramePieces& f = style == doubleFrame ? doubleLines : singleLines;
    const int n = int(title.size());
    // Without a title the bracket columns lie outside the box, so the top edge is unbroken.
    int a = x1 - 10, b = x1 - 10;
    if (n > 0) {
        const int len = n + 2;
        a = roundHalfAway(x2 - x1 - len, 2) + x1 - 1;
        b = a + len + 1;
    }
    auto put = [&](int x, int y, uint8_t ch) {
        con.moveTo(int16_t(x), int16_t(y));
        con.putChar(ch);
    };

    con.setTextColor(frameColor);
    con.setBackColor(backColor);
    for (int x = x1; x <= x2; ++x) {
        uint8_t ch = ' ';
        if (x == x1)
            ch = f.topLeft;
        else if (x == x2)
            ch = f.topRight;
        else if (n == 0 || x < a || x > b)
            ch = f.horizontal;
        else if (x == a)
            ch = '[';
        else if (x == b)
            ch = ']';
        put(x, y1, ch);
    }
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (x == x1 || x == x2) {
                put(x, y, f.vertical);
            } else if (fillInside) {
                put(x, y, ' ');
            } else {
                con.setBackColor(black);
                put(x, y, ' ');
                con.setBackColor(backColor);
            }
        }
    }
    for (int x = x1; x <= x2; ++x) put(x, y2, x == x1 ? f.bottomLeft : x == x2 ? f.bottomRight : f.horizontal);

    if (shadow) {
        for (int x = x1 + 2; x <= x2 + 2; ++x) recolorCell(con, int16_t(x), int16_t(y2 + 1), shadowText, shadowBack);
        for (int y = y1 + 1; y <= y2; ++y) {
            recolorCell(con, int16_t(x2 + 1), int16_t(y), shadowText, shadowBack);
            recolorCell(con, int16_t(x2 + 2), int16_t(y), shadowText, shadowBack);
        }
    }
    if (n > 0) {
        con.setTextColor(titleColor);
        con.setBackColor(backColor);
        con.moveTo(int16_t(a + 2), y1);
        con.putText(title);
    }
}

}  // namespace doduv
