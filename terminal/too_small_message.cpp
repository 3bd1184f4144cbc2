// The too-small message: one text per state, wrapped greedily at blanks; a word longer than
// a line is cut where the line ends.
#include "terminal/too_small_message.h"

#include <algorithm>

#include "screen/console.h"

namespace doduv {

std::vector<std::string> tooSmallMessage(int cols, int rows, bool confirming) {
    const std::string text =
        confirming ? std::string("Changes are not saved. Press Q again to quit without saving them, or enlarge.")
                   : "doduv needs " + std::to_string(screenWidth) + "x" + std::to_string(smallestRows) +
                         "; this terminal is " + std::to_string(cols) + "x" + std::to_string(rows) +
                         ". Enlarge it, or press Q to quit.";
    const size_t width = size_t(std::max(0, cols - 1));
    std::vector<std::string> lines;
    if (width == 0) return lines;
    for (size_t at = 0; at < text.size() && int(lines.size()) < rows;) {
        size_t end = std::min(text.size(), at + width);
        if (end < text.size() && text[end] != ' ') {
            const size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank;
        }
        lines.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(' ', end);
        if (at == std::string::npos) break;
    }
    return lines;
}

}  // namespace doduv
