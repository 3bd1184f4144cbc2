// The one place a click becomes keys. A terminal, real or scripted, hands over what the
// user did in the order it was read: key bytes and clicks. A click means what the screen
// waiting when it reaches the head of the queue says it means (Console::keysForClick), so
// one read behind keys not yet taken waits for them (it was aimed at the screen they leave),
// and whatever was read after it waits for its keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/mouse_click.h"

namespace doduv {

class InputQueue {
   public:
    void addKeys(std::string_view keys) {
        for (const char c : keys) events_.push_back(Event{{}, uint8_t(c), false});
    }
    void addClick(const MouseClick& click) { events_.push_back(Event{click, 0, true}); }

    // The next key byte, or none when nothing is left. A click at the head is first asked
    // of screen, and its keys take its place; one that stands for nothing is passed over.
    std::optional<uint8_t> takeByte(const Console& screen) {
        if (clickKeysAt_ < clickKeys_.size()) return uint8_t(clickKeys_[clickKeysAt_++]);
        if (head_ == events_.size()) return std::nullopt;
        if (events_[head_].isClick) return takeClick(screen);
        return pop().byte;
    }

    bool empty() const { return size() == 0; }
    // Key bytes and clicks not yet taken, with the keys left of the click taken last.
    size_t size() const { return events_.size() - head_ + (clickKeys_.size() - clickKeysAt_); }
    void clear();

   private:
    std::optional<uint8_t> takeClick(const Console& screen);

    struct Event {
        MouseClick click;
        uint8_t byte;
        bool isClick;
    };
    // The event at the head, taken.
    Event pop() {
        const Event e = events_[head_++];
        if (head_ == events_.size()) events_.clear(), head_ = 0;
        return e;
    }
    // Taken from head_ on; emptied whenever all are taken, so a run of keys allocates nothing.
    std::vector<Event> events_;
    size_t head_ = 0;
    std::string clickKeys_;  // what the click taken last stands for, handed out from clickKeysAt_
    size_t clickKeysAt_ = 0;
};

}  // namespace doduv
