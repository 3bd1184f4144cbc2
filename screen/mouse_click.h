// A mouse button pressed over a cell of the 80x25 screen, in the screen's own columns
// 1-80 and rows 1-25. The terminal backend reports presses only (no release, no motion);
// the screen waiting for a key says which key bytes a press stands for, so a click reaches
// the key loops as the keys a user would have typed for the same effect.
#pragma once

#include <cstdint>

namespace doduv {

struct MouseClick {
    enum class Button : uint8_t { left, right, wheelUp, wheelDown };
    Button button;
    int16_t x, y;
    bool operator==(const MouseClick&) const = default;
};

}  // namespace doduv
