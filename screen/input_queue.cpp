// The queue of what a terminal read: a click's keys are asked of the screen only when the
// click comes up, and handed out before anything read after it.
#include "screen/input_queue.h"

namespace doduv {

// Clicks at the head, until one stands for keys or a key byte comes up.
std::optional<uint8_t> InputQueue::takeClick(const Console& screen) {
    while (head_ < events_.size() && events_[head_].isClick) {
        clickKeys_ = screen.keysForClick(pop().click);
        clickKeysAt_ = 0;
        if (!clickKeys_.empty()) return uint8_t(clickKeys_[clickKeysAt_++]);
    }
    return takeByte(screen);
}

void InputQueue::clear() {
    events_.clear();
    head_ = 0;
    clickKeys_.clear();
    clickKeysAt_ = 0;
}

}  // namespace doduv
