// The real terminal, through ncursesw: shows the console's cells and turns terminal
// keys into PC key bytes. The one owner of the terminal session: its destructor, and
// the handlers of the signals that end or stop the program, put the terminal back as
// it was; a continue after a stop brings the screen back whole.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "screen/console.h"
#include "terminal/key_decoder.h"
#include "terminal/too_small_message.h"

namespace doduv {

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CursesTerminal final : public Terminal {
   public:
    // Run first by the handler of every signal that ends the program; it must be async-signal-safe.
    static void setFatalSignalCleanup(void (*cleanup)() noexcept);
    // For a run without a terminal session: from now on every such signal runs the cleanup,
    // then ends the program as it would have.
    static void armFatalSignalsWithoutTerminal();

    CursesTerminal();  // throws TerminalError when there is no usable terminal
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    uint8_t readKeyByte(const Console& screen) override;
    void bell(const Console& screen) override;
    void watchUnsavedChanges(std::function<bool()> unsaved) override;
    // Shows the screen once more before the session ends (the cleared screen of a normal end).
    void showFinal(const Console& screen) { show(screen); }

   private:
    struct Impl;
    void show(const Console& screen);
    std::unique_ptr<Impl> impl_;
    KeyDecoder decoder_;
    std::deque<uint8_t> queued_;
};

}  // namespace doduv
