// A terminal that plays a script in place of a user: key bytes and mouse clicks in
// order, each click turned into keys by the screen waiting when it comes up, as the
// real backend does. It shows nothing. The tests, the fuzzers and the benchmarks all
// drive the program through it, so it needs no test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/mouse_click.h"

namespace doduv::test {

// Running out of script is the end of a run, never a hang.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the scripted keyboard ran out of keys") {}
};

class ScriptedTerminal : public Terminal {
   public:
    ScriptedTerminal() = default;
    explicit ScriptedTerminal(std::string_view keys) { type(keys); }

    void type(std::string_view keys);
    void click(const MouseClick& click);
    // Forgets the script and whatever a click left unread.
    void clear();
    // Plays the script again from its first step once it has run out, for ever.
    void repeat(bool on) { repeat_ = on; }

    // Hands out the next key byte; a click at the head of the script is first asked of the
    // screen (clickKeys), and one that stands for nothing is passed over.
    uint8_t readKeyByte(const Console& screen) override;
    void bell(const Console&) override { ++bells; }
    void show(const Console& screen) override {
        if (onShow) onShow(screen);
    }
    void dropTypeaheadAtEnd() override { typeaheadDropped = true; }

    // Steps not yet taken (a click counts as one) and key bytes a click left unread.
    size_t keysLeft() const { return steps_.size() - next_ + (pending_.size() - pendingAt_); }
    // The script step the byte being handed out comes from, counted from 0: a click's
    // keys all come from the click's step.
    size_t step() const { return step_; }
    uint8_t lastByte() const { return last_; }

    int bells = 0;
    int reads = 0;
    // Called before each key byte is handed out, with the screen as the user would see it.
    std::function<void(const Console&)> beforeKey;
    // Called with the screen the program shows without reading a key.
    std::function<void(const Console&)> onShow;
    bool typeaheadDropped = false;

   protected:
    // The keys a click stands for on the screen waiting now.
    virtual std::string clickKeys(const Console& screen, const MouseClick& click) { return screen.keysForClick(click); }

   private:
    struct Step {
        bool isClick;
        uint8_t byte;
        MouseClick click;
    };
    std::vector<Step> steps_;
    size_t next_ = 0, step_ = 0;
    std::string pending_;  // the keys of the click being read
    size_t pendingAt_ = 0;
    uint8_t last_ = 0;
    bool repeat_ = false;
};

}  // namespace doduv::test
