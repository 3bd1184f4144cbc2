// The real terminal, through ncursesw: shows the console's cells and turns terminal
// keys into PC key bytes. The one owner of the terminal session: its destructor, and
// the fatal-signal handlers, put the terminal back as it was.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "screen/console.h"
#include "terminal/key_decoder.h"

namespace doduv {

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The one line shown while the terminal is smaller than the screen; at most cols wide
// wherever a wording that short exists.
std::string tooSmallMessage(int cols, int rows);

class CursesTerminal final : public Terminal {
   public:
    // Run first by the fatal-signal handler; it must be async-signal-safe.
    static void setFatalSignalCleanup(void (*cleanup)() noexcept);

    CursesTerminal();  // throws TerminalError when there is no usable terminal
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    uint8_t readKeyByte(const Console& screen) override;
    void bell(const Console& screen) override;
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
