// A terminal that plays a script in place of a user: key bytes and mouse clicks handed to
// the product's input queue in order, a step each time the queue runs dry, so each click
// becomes keys where the real backend's do. It shows nothing. The tests, the fuzzers and
// the benchmarks all drive the program through it, so it needs no test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/input_queue.h"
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

    // Hands out the next key byte from the queue, handing it the script's next step while
    // it has none.
    uint8_t readKeyByte(const Console& screen) override;
    void bell(const Console&) override { ++bells; }
    void show(const Console& screen) override {
        if (onShow) onShow(screen);
    }
    void dropTypeaheadAtEnd() override { typeaheadDropped = true; }

    // Steps not yet taken (a click counts as one) and key bytes a click left unread.
    size_t keysLeft() const { return steps_.size() - next_ + input_.size(); }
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
    // A click of the script is handed to the empty queue: it is asked of screen next.
    virtual void clickComesUp(const Console& screen, const MouseClick& click) { (void)screen, (void)click; }

   private:
    struct Step {
        bool isClick;
        uint8_t byte;
        MouseClick click;
    };
    std::vector<Step> steps_;
    size_t next_ = 0, step_ = 0;
    InputQueue input_;  // the step handed over last, or what is left of a click's keys
    uint8_t last_ = 0;
    bool repeat_ = false;
};

}  // namespace doduv::test
