// Playing the script: one step at a time into the input queue, which hands out the bytes.
#include "support/scripted_terminal.h"

namespace doduv::test {

void ScriptedTerminal::type(std::string_view keys) {
    for (const char c : keys) steps_.push_back(Step{false, uint8_t(c), {}});
}

void ScriptedTerminal::click(const MouseClick& c) { steps_.push_back(Step{true, 0, c}); }

void ScriptedTerminal::clear() {
    steps_.clear();
    input_.clear();
    next_ = 0;
}

uint8_t ScriptedTerminal::readKeyByte(const Console& screen) {
    std::optional<uint8_t> b;
    // Steps handed over that gave no byte: clicks standing for nothing, which a repeating
    // script of only those would hand over for ever.
    for (size_t idle = 0; !(b = input_.takeByte(screen)); ++idle) {
        if (next_ == steps_.size()) {
            if (!repeat_ || idle >= steps_.size()) throw ScriptExhausted();
            next_ = 0;
        }
        const Step& s = steps_[next_];
        step_ = next_++;
        if (s.isClick) {
            clickComesUp(screen, s.click);
            input_.addClick(s.click);
        } else {
            const char byte = char(s.byte);
            input_.addKeys({&byte, 1});
        }
    }
    if (beforeKey) beforeKey(screen);
    ++reads;
    return last_ = *b;
}

}  // namespace doduv::test
