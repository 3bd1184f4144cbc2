// The screen's place in the terminal, and the way back from a terminal cell to the
// console's: the rows below the one left out sit one higher.
#include "terminal/screen_place.h"

#include "screen/console.h"

namespace doduv {

ScreenPlace placeScreen(int cols, int rows) {
    ScreenPlace p;
    p.fits = cols >= screenWidth && rows >= smallestRows;
    p.hiddenRow = p.fits && rows < screenHeight ? leftOutRow : 0;
    p.originX = p.fits ? (cols - screenWidth) / 2 : 0;
    p.originY = p.fits && rows >= screenHeight ? (rows - screenHeight) / 2 : 0;
    return p;
}

std::optional<std::pair<int, int>> screenCellAt(const ScreenPlace& place, int x, int y) {
    if (!place.fits) return std::nullopt;
    const int col = x - place.originX, shownRow = y - place.originY;
    const int row = place.hiddenRow != 0 && shownRow >= place.hiddenRow ? shownRow + 1 : shownRow;
    const int lastShown = screenHeight - (place.hiddenRow != 0 ? 1 : 0);
    if (col < 1 || col > screenWidth || shownRow < 1 || shownRow > lastShown) return std::nullopt;
    return std::pair{col, row};
}

}  // namespace doduv
