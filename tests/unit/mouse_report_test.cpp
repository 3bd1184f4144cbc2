// Which mouse reports are clicks the screens take, and where the screen sits in a terminal
// of each size, so which of its cells a terminal cell shows.
#include "terminal/mouse_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>

#include "terminal/screen_place.h"

namespace doduv {
namespace {

using Button = MouseClick::Button;

TEST(MouseReport, OnlyPressesOfLeftRightAndTheWheelAreClicks) {
    const struct {
        int code;
        bool release;
        std::optional<Button> button;
    } cases[] = {
        {0, false, Button::left},          {2, false, Button::right},    {64, false, Button::wheelUp},
        {65, false, Button::wheelDown},    {0 + 4, false, Button::left}, {2 + 8, false, Button::right},
        {64 + 16, false, Button::wheelUp}, {1, false, std::nullopt},    // middle
        {3, false, std::nullopt},                                       // X10's release
        {0, true, std::nullopt},                                        // SGR's release
        {32, false, std::nullopt},                                      // motion with the left button held
        {35, false, std::nullopt},                                      // motion with none
        {66, false, std::nullopt},                                      // wheel left and right
        {67, false, std::nullopt},         {128, false, std::nullopt},  // buttons 8 and up
    };
    for (const auto& c : cases)
        EXPECT_EQ(pressedButton(MouseReport{c.code, 1, 1, c.release}), c.button) << c.code << (c.release ? "m" : "M");
}

TEST(ScreenPlace, CentredWithRow24LeftOutOfA24RowTerminal) {
    const struct {
        int cols, rows;
        bool fits;
        int originX, originY, hiddenRow;
    } cases[] = {
        {80, 25, true, 0, 0, 0},    {100, 40, true, 10, 7, 0}, {81, 26, true, 0, 0, 0},  {80, 24, true, 0, 0, 24},
        {101, 24, true, 10, 0, 24}, {79, 25, false, 0, 0, 0},  {80, 23, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ScreenPlace p = placeScreen(c.cols, c.rows);
        EXPECT_EQ(std::tuple(p.fits, p.originX, p.originY, p.hiddenRow),
                  std::tuple(c.fits, c.originX, c.originY, c.hiddenRow))
            << c.cols << "x" << c.rows;
    }
    using Cell = std::optional<std::pair<int, int>>;
    const ScreenPlace small = placeScreen(80, 24), large = placeScreen(100, 40), tooSmall = placeScreen(60, 20);
    EXPECT_EQ(screenCellAt(small, 80, 23), Cell({80, 23}));
    EXPECT_EQ(screenCellAt(small, 80, 24), Cell({80, 25}));
    EXPECT_EQ(screenCellAt(small, 80, 25), Cell());
    EXPECT_EQ(screenCellAt(small, 81, 1), Cell());
    EXPECT_EQ(screenCellAt(large, 11, 8), Cell({1, 1}));
    EXPECT_EQ(screenCellAt(large, 90, 32), Cell({80, 25}));
    EXPECT_EQ(screenCellAt(large, 10, 8), Cell());
    EXPECT_EQ(screenCellAt(large, 11, 33), Cell());
    EXPECT_EQ(screenCellAt(tooSmall, 1, 1), Cell());
}

}  // namespace
}  // namespace doduv
