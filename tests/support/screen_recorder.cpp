/*
 * Collects a screenshot each time the terminal's beforeKey hook fires, then lets a test look one
 * up by script step and compare its cells. The constructor installs the hook, so a recorder must
 * exist before the run it is to record. Both comparisons stop at the first differing cell and
 * describe it.
 */
#include "support/screen_recorder.h"

#include <cstdio>
#include <stdexcept>

namespace doduv::test {

namespace {
std::string describe(const Cell& c) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "ch %d attr 0x%02X", c.ch, c.attr);
    return buf;
}
}  // namespace

std::string Screenshot::text(int x, int y, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += char(at(x + i, y).ch);
    return s;
}

ScreenRecorder::ScreenRecorder(TestProgram& t) {
    // The hook holds this and t by reference, so both must outlive any further key reads.
    t.terminal.beforeKey = [this, &t](const Console& c) {
        shots_.push_back(Screenshot{c.screenCells, c.cursorVisible(), c.cursorX(), c.cursorY(), c.focusX(), c.focusY(),
                                    t.program.lastKey, t.program.saves.held(), c.writeCounts, t.terminal.step()});
    };
}

const Screenshot& ScreenRecorder::beforeStep(size_t i) const {
    // A step that gave no byte has no shot: with shots for steps 0 and 2, asking for 1 gives step
    // 2's.
    for (const Screenshot& s : shots_)
        if (s.step >= i) return s;
    throw std::out_of_range("no key byte was read from script step " + std::to_string(i) + " on");
}

testing::AssertionResult shows(const Screenshot& s, int x, int y, std::string_view text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Cell& c = s.at(x + int(i), y);
        const Cell want{uint8_t(text[i]), attribute};
        if (!(c == want))
            return testing::AssertionFailure()
                   << "at (" << x + int(i) << "," << y << ") found " << describe(c) << ", wanted " << describe(want);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult sameCells(const CellBuffer& found, const CellBuffer& expected, int first, int last) {
    // Rows count from 1 and last is included: rows 2 to 3 are indexes 80 to 239.
    for (size_t i = size_t((first - 1) * screenWidth); i < size_t(last * screenWidth); ++i)
        if (!(found[i] == expected[i]))
            return testing::AssertionFailure()
                   << "first difference at (" << i % screenWidth + 1 << "," << i / screenWidth + 1 << "): found "
                   << describe(found[i]) << ", wanted " << describe(expected[i]);
    return testing::AssertionSuccess();
}

}  // namespace doduv::test
