// Framed windows with a bracketed title and a two-column drop shadow.
// Coordinates are the console's: columns 1-80, rows 1-25.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/console.h"

namespace doduv {

constexpr int16_t doubleFrame = 2;  // any other style draws single lines
constexpr int16_t singleFrame = 1;
constexpr int16_t shadowText = darkGrey;
constexpr int16_t shadowBack = black;

// The frame and the blanks around the title in frame on back, the title in title on back.
struct BoxColors {
    int16_t frame, back, title;
};

void drawBox(Console& con, int16_t style, int16_t x1, int16_t y1, int16_t x2, int16_t y2, BoxColors colors,
             std::string_view title, bool fillInside, bool shadow);

// Nearest whole number, halves away from zero: the rounding every centring rule here uses.
int roundHalfAway(int numerator, int denominator);

}  // namespace doduv
