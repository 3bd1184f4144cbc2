/*
 * Byte-by-byte helpers for code page 437 texts: a comparison blind to the case of a-z, and
 * padding.
 */
#include "base/pc_text.h"

#include <algorithm>

namespace doduv {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first, since std::equal reads b for a's whole length.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperCase(uint8_t(x)) == upperCase(uint8_t(y));
           });
}

void padText(std::string& text, int16_t w, bool padRight) {
    while (int(text.size()) < w) {
        if (padRight)
            text += ' ';
        else
            text.insert(text.begin(), ' ');
    }
}

}  // namespace doduv
