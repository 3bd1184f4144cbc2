// The queue of what a terminal read: a click's keys are asked of the screen only when the
// click comes up, and handed out before anything read after it.
#include "screen/input_queue.h"

namespace doduv {

void InputQueue::addKeys(std::string_view keys) {
    for (const char c : keys) events_.push_back(Event{{}, uint8_t(c), false});
}

void InputQueue::addClick(const MouseClick& click) { events_.push_back(Event{click, 0, true}); }

std::optional<uint8_t> InputQueue::takeByte(const Console& screen) {
    while (clickKeysAt_ == clickKeys_.size()) {
        if (head_ == events_.size()) return std::nullopt;
        const Event e = events_[head_++];
        if (head_ == events_.size()) events_.clear(), head_ = 0;
        if (!e.isClick) return e.byte;
        clickKeys_ = screen.keysForClick(e.click);
        clickKeysAt_ = 0;
    }
    return uint8_t(clickKeys_[clickKeysAt_++]);
}

void InputQueue::clear() {
    events_.clear();
    head_ = 0;
    clickKeys_.clear();
    clickKeysAt_ = 0;
}

}  // namespace doduv
