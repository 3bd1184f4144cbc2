#include "screen/screen_text.h"

#include "screen/boxes.h"

namespace doduv {

int16_t centeredColumn(std::string_view text) { return int16_t(roundHalfAway(80 - int(text.size()), 2)); }

void writeCentered(Console& con, std::string_view text) {
    // A text of 80 or more gives a column below 1: the move is ignored and the text goes where the cursor is.
    con.moveTo(centeredColumn(text), con.cursorY());
    con.putText(text);
}

void writeMarkup(Console& con, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != colorMark) {
            con.putChar(uint8_t(text[i]));
            continue;
        }
        // A mark without two digits after it gives colour 0, as a pair that is not a number does.
        int value = 0;
        if (i + 2 < text.size()) {
            char d1 = text[i + 1], d2 = text[i + 2];
            if (d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9') value = (d1 - '0') * 10 + (d2 - '0');
        }
        con.setTextColor(int16_t(value & 0xFF));
        i += 2;
    }
}

std::string formatThousands(int32_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace doduv
