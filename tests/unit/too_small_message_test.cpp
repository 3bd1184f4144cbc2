// The one line a terminal smaller than 80x24 shows instead of the screen: it fits,
// names the size needed and the key that leaves, and asks again when changes are unsaved.
#include <gtest/gtest.h>

#include <string>

#include "terminal/curses_terminal.h"

namespace doduv {
namespace {

TEST(TooSmallMessage, LongestWordingThatFitsBeforeTheLastColumn) {
    const struct {
        int cols, rows;
        bool confirming;
        const char* message;
    } cases[] = {
        {79, 24, false, "doduv needs 80x24; this terminal is 79x24. Enlarge it, or press Q to quit."},
        {80, 23, false, "doduv needs 80x24; this terminal is 80x23. Enlarge it, or press Q to quit."},
        {60, 20, false, "Needs 80x24, not 60x20. Enlarge it, or press Q to quit."},
        {40, 10, false, "Needs 80x24, not 40x10. Q quits."},
        {20, 5, false, "Too small. Q quits."},
        {8, 3, false, "Q quits"},
        {5, 3, false, "Q qu"},
        {80, 23, true, "Changes are not saved. Press Q again to quit without saving them, or enlarge."},
        {60, 20, true, "Changes not saved. Press Q again to quit without them."},
        {40, 10, true, "Changes not saved! Q again quits."},
        {20, 5, true, "Not saved! Q again"},
        {1, 1, true, ""},
    };
    for (const auto& c : cases) {
        const std::string msg = tooSmallMessage(c.cols, c.rows, c.confirming);
        EXPECT_EQ(msg, c.message) << c.cols << "x" << c.rows << (c.confirming ? ", confirming" : "");
        EXPECT_LT(int(msg.size()), std::max(c.cols, 1));
    }
    for (int cols = 2; cols < 80; ++cols)
        for (bool confirming : {false, true})
            EXPECT_LT(int(tooSmallMessage(cols, 10, confirming).size()), cols) << cols << " columns";
}

}  // namespace
}  // namespace doduv
