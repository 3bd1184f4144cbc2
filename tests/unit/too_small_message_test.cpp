// The lines a terminal smaller than 80x24 shows instead of the screen: one wording at every
// size, wrapped at blanks to fit before the last column, and asking again when changes are
// unsaved.
#include "terminal/too_small_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doduv {
namespace {

using Lines = std::vector<std::string>;

TEST(TooSmallMessage, OneWordingWrappedToTheWidth) {
    const struct {
        int cols, rows;
        bool confirming;
        Lines lines;
    } cases[] = {
        {79, 24, false, {"doduv needs 80x24; this terminal is 79x24. Enlarge it, or press Q to quit."}},
        {80, 23, false, {"doduv needs 80x24; this terminal is 80x23. Enlarge it, or press Q to quit."}},
        {60, 20, false, {"doduv needs 80x24; this terminal is 60x20. Enlarge it, or", "press Q to quit."}},
        {40, 10, false, {"doduv needs 80x24; this terminal is", "40x10. Enlarge it, or press Q to quit."}},
        {20, 5, false, {"doduv needs 80x24;", "this terminal is", "20x5. Enlarge it,", "or press Q to quit."}},
        // A word longer than the line is cut, and lines past the last row are left out.
        {5, 3, false, {"dodu", "v", "need"}},
        {80, 23, true, {"Changes are not saved. Press Q again to quit without saving them, or enlarge."}},
        {40, 10, true, {"Changes are not saved. Press Q again to", "quit without saving them, or enlarge."}},
        {1, 1, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tooSmallMessage(c.cols, c.rows, c.confirming), c.lines)
            << c.cols << "x" << c.rows << (c.confirming ? ", confirming" : "");
}

// Whatever the size, the lines fit, and where there are rows enough they are the whole wording.
TEST(TooSmallMessage, EveryLineFitsAndNothingIsLostWhereTheRowsSuffice) {
    for (int cols = 1; cols < 80; ++cols)
        for (int rows : {1, 3, 23})
            for (bool confirming : {false, true}) {
                const Lines lines = tooSmallMessage(cols, rows, confirming);
                EXPECT_LE(int(lines.size()), rows);
                std::string joined;
                for (const std::string& line : lines) {
                    EXPECT_LT(int(line.size()), cols) << cols << "x" << rows;
                    EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << "\"" << line << "\"";
                    joined += (joined.empty() ? "" : " ") + line;
                }
                const std::string whole =
                    confirming ? "Changes are not saved. Press Q again to quit without saving them, or enlarge."
                               : "doduv needs 80x24; this terminal is " + std::to_string(cols) + "x" +
                                     std::to_string(rows) + ". Enlarge it, or press Q to quit.";
                if (cols >= 12 && rows == 23) {
                    EXPECT_EQ(joined, whole) << cols << " columns";
                }
            }
}

}  // namespace
}  // namespace doduv
