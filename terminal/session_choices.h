// What the session is asked for from the command line and the environment: whether the
// editor asks the terminal for mouse reports, and whether the cursor is shown at the focus.
// One rule each, so the session and its tests read them alike.
#pragma once

namespace doduv {

// The environment values the rule reads; a null pointer is a variable not set.
struct MouseEnvironment {
    const char* doduvMouse = nullptr;  // DODUV_MOUSE
    const char* sty = nullptr;         // STY: set inside GNU screen
    const char* tmux = nullptr;        // TMUX: set inside tmux
};

// --no-mouse always wins; then DODUV_MOUSE, when it says yes or no. By default the mouse is
// on, but not inside GNU screen (STY set, TMUX not): once a program asks for mouse reports,
// screen holds each Escape back until the next key comes, so Escape would stop working.
// tmux has no such delay, and a tmux started inside screen sets TMUX.
bool mouseWanted(bool commandLineAllows, const MouseEnvironment& env);

// The environment of this process.
MouseEnvironment mouseEnvironment();

// --show-cursor, or DODUV_SHOW_CURSOR saying yes (value: null when it is not set).
bool cursorShown(bool commandLineAsks, const char* doduvShowCursor);

}  // namespace doduv
