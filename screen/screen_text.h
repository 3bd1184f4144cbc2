// Text helpers over the console: centring on the cursor's row, colour-marked
// texts (byte 3 and two digits switch the text colour) and thousands separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace doduv {

constexpr char colorMark = '\x03';

// The column writeCentered starts the text at; below 1 for a text of 80 or more.
int16_t centeredColumn(std::string_view text);
void writeCentered(Console& con, std::string_view text);
void writeMarkup(Console& con, std::string_view text);
std::string formatThousands(int32_t n);

}  // namespace doduv
