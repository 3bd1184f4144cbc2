/*
 * Decides two yes-or-no settings from plain arguments; only mouseEnvironment touches the process
 * environment.
 */
#include "terminal/session_choices.h"

#include <cstdlib>

#include "base/switch_word.h"

namespace doduv {

bool mouseWanted(bool commandLineAllows, const MouseEnvironment& env) {
    if (!commandLineAllows) return false;
    // A value switchWord gives no answer for falls through to the STY and TMUX test.
    if (env.doduvMouse != nullptr)
        if (const std::optional<bool> on = switchWord(env.doduvMouse)) return *on;
    // An empty variable counts as unset: STY="" leaves the mouse on.
    const auto set = [](const char* v) { return v != nullptr && *v != 0; };
    return !(set(env.sty) && !set(env.tmux));
}

MouseEnvironment mouseEnvironment() { return {std::getenv("DODUV_MOUSE"), std::getenv("STY"), std::getenv("TMUX")}; }

bool cursorShown(bool commandLineAsks, const char* doduvShowCursor) {
    // The variable can only add a yes, never overrule the command line's.
    return commandLineAsks || (doduvShowCursor != nullptr && switchWord(doduvShowCursor).value_or(false));
}

}  // namespace doduv
