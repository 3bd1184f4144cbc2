// Playing the script: bytes as they stand, clicks through the screen's map.
#include "support/scripted_terminal.h"

namespace doduv::test {

void ScriptedTerminal::type(std::string_view keys) {
    for (const char c : keys) steps_.push_back(Step{false, uint8_t(c), {}});
}

void ScriptedTerminal::click(const MouseClick& c) { steps_.push_back(Step{true, 0, c}); }

void ScriptedTerminal::clear() {
    steps_.clear();
    pending_.clear();
    next_ = pendingAt_ = 0;
}

uint8_t ScriptedTerminal::readKeyByte(const Console& screen) {
    // Clicks that stand for nothing in a row: a repeating script of only those would never end.
    size_t idleClicks = 0;
    while (pendingAt_ == pending_.size()) {
        if (next_ == steps_.size()) {
            if (!repeat_ || idleClicks >= steps_.size()) throw ScriptExhausted();
            next_ = 0;
        }
        if (!steps_[next_].isClick) break;
        const MouseClick c = steps_[next_].click;
        step_ = next_++;
        pending_ = clickKeys(screen, c);
        pendingAt_ = 0;
        ++idleClicks;
    }
    if (pendingAt_ == pending_.size()) step_ = next_;
    if (beforeKey) beforeKey(screen);
    ++reads;
    if (pendingAt_ < pending_.size()) return last_ = uint8_t(pending_[pendingAt_++]);
    return last_ = steps_[next_++].byte;
}

}  // namespace doduv::test
