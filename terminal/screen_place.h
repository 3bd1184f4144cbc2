// Where the 80x25 screen sits in a terminal of a given size, in the terminal's 0-based
// rows and columns: centred in a larger one; in one of exactly 24 rows all of it but row
// 24, which on every screen holds only the title screen's shade; and which screen cell a
// terminal cell shows (for the mouse), 1-based on both sides.
#pragma once

#include <optional>
#include <utility>

namespace doduv {

// The fewest rows the screen shows in, and the row it then leaves out.
constexpr int smallestRows = 24, leftOutRow = 24;

struct ScreenPlace {
    bool fits = true;  // at least 80x24: the screen shows and keys act
    int originX = 0, originY = 0;
    int hiddenRow = 0;  // the console row left out, 0 for none
};

ScreenPlace placeScreen(int cols, int rows);

// The console cell (x 1-80, y 1-25) shown at the terminal's column x and row y (1-based),
// or nullopt outside the screen or while it does not fit.
std::optional<std::pair<int, int>> screenCellAt(const ScreenPlace& place, int x, int y);

}  // namespace doduv
