/*
 * Decides whether the mouse is used: a command-line refusal wins, then a recognised DODUV_MOUSE
 * value, then a default drawn from STY and TMUX.
 */
#include "terminal/mouse_choice.h"

#include <cstdlib>
#include <string>

namespace doduv {

std::optional<bool> mouseSwitch(std::string_view value) {
    std::string lower(value);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (lower == "1" || lower == "yes" || lower == "on" || lower == "true") return true;
    if (lower == "0" || lower == "no" || lower == "off" || lower == "false") return false;
    return std::nullopt;
}

bool mouseWanted(bool commandLineAllows, const MouseEnvironment& env) {
    if (!commandLineAllows) return false;
    // Null must be ruled out before the string_view is built; an unrecognised word such as "maybe"
    // falls through to the default.
    if (env.doduvMouse != nullptr)
        if (const std::optional<bool> on = mouseSwitch(env.doduvMouse)) return *on;
    const auto set = [](const char* v) { return v != nullptr && *v != 0; };
    // False only with STY set and TMUX not; an empty variable counts as unset.
    return !(set(env.sty) && !set(env.tmux));
}

MouseEnvironment mouseEnvironment() { return {std::getenv("DODUV_MOUSE"), std::getenv("STY"), std::getenv("TMUX")}; }

}  // namespace doduv
