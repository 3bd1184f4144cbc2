/*
 * Compares the whole value with each yes word, then each no word, so "y" or " on" gives nullopt.
 */
#include "base/switch_word.h"

#include "base/pc_text.h"

namespace doduv {

std::optional<bool> switchWord(std::string_view value) {
    for (const std::string_view yes : {"1", "yes", "on", "true"})
        if (equalsIgnoringCase(value, yes)) return true;
    for (const std::string_view no : {"0", "no", "off", "false"})
        if (equalsIgnoringCase(value, no)) return false;
    return std::nullopt;
}

}  // namespace doduv
