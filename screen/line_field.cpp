// readField echoes every key twice, once as read and once more when accepted, so a
// byte the console acts on (bell, line feed) acts twice. Column 80 is never used. Ctrl-Z
// is not even echoed: the key does nothing at all.
#include "screen/line_field.h"

namespace doduv {

namespace {
constexpr int16_t lastFieldColumn = screenWidth - 1;
}

std::string readField(Console& con, int16_t m, int16_t x, int16_t y) {
    std::string result;
    if (m < 1) return result;
    int16_t c = x, r = y;
    for (;;) {
        if (c == screenWidth) {
            ++r;
            c = 1;
        }
        con.setTextColor(white);
        con.moveTo(c, r);
        const uint8_t key = upperCase(con.readKeyByte());
        if (key == endOfDataMark) continue;
        con.putChar(key);
        if (key == keyEnter) break;
        if (key == keyEscape) return cancelMark;
        if (key == keyBackspace) {
            if (result.empty()) continue;
            result.pop_back();
            if (c == 1 && r > y) {
                // The field had just moved on to this row: the dropped character is the
                // last one of the row above, and reading goes on there.
                --r;
                c = lastFieldColumn;
                con.moveTo(c, r);
                con.putChar(' ');
                con.moveTo(1, int16_t(r + 1));
                con.putChar(' ');
            } else {
                --c;
                con.moveTo(c, r);
                con.putText("  ");
            }
            continue;
        }
        con.setTextColor(white);
        con.moveTo(c, r);
        con.putChar(key);
        ++c;
        result += char(key);
        if (int(result.size()) == m) break;
    }
    return result;
}

}  // namespace doduv
