// The real terminal, driven through terminfo (ncurses' terminfo layer, not its screens):
// shows the console's cells and hands terminal keys, as PC key bytes, and mouse clicks, in
// the order they were read, to the input queue that turns clicks into keys.
// The one owner of the terminal session: its destructor, its restore among the end steps
// of the signals that end the program, and the handler of a stop put the terminal back as
// it was; a continue after a stop brings the screen back whole.
#pragma once

#include <functional>
#include <memory>

#include "screen/console.h"
#include "terminal/terminal_device.h"

namespace doduv {

class TerminalSession final : public Terminal {
   public:
    // mouse: false for --no-mouse; where the terminal can, clicks are reported as
    // mouseWanted decides (terminal/session_choices.h).
    // showCursor: the cursor, always on the focus, shown there too (terminal/session_choices.h).
    // Throws TerminalError when there is no usable terminal.
    explicit TerminalSession(bool mouse = true, bool showCursor = false);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    uint8_t readKeyByte(const Console& screen) override;
    void bell(const Console& screen) override;
    void show(const Console& screen) override;
    void dropTypeaheadAtEnd() override;
    void watchUnsavedChanges(std::function<bool()> unsaved) override;
    // The screen of an ordinary end: a console cleared in the start-up colours is shown as
    // one erase in the terminal's own colours as the session ends; any other is drawn.
    void showFinal(const Console& screen);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace doduv
