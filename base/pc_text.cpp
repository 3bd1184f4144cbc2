#include "base/pc_text.h"

namespace doduv {

void padText(std::string& text, int16_t w, bool padRight) {
    while (int(text.size()) < w) {
        if (padRight)
            text += ' ';
        else
            text.insert(text.begin(), ' ');
    }
}

}  // namespace doduv
