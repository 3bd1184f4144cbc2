// What the user saw before each key byte of a scripted run: the cells, the cursor,
// lastKey, the screen copies held and the write counts, kept so a test can look back
// at any moment of the run. Columns 1-80, rows 1-25.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

namespace doduv::test {

struct Screenshot {
    CellBuffer cells;
    bool cursorVisible;
    int16_t cursorX, cursorY;
    int16_t focusX, focusY;  // the focus the screen declared, (0, 0) for none
    uint8_t lastKey;         // as the key before this one left it
    size_t savesHeld;
    Console::WriteCounts counts;
    size_t step;  // the script step the byte about to be read comes from

    const Cell& at(int x, int y) const { return cells[size_t((y - 1) * screenWidth + (x - 1))]; }
    std::string text(int x, int y, int length) const;
};

// Takes a Screenshot each time the scripted keyboard is about to hand out a key byte.
class ScreenRecorder {
   public:
    explicit ScreenRecorder(TestProgram& t);
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // The screen just before key byte i (0-based) was read.
    const Screenshot& beforeKey(size_t i) const { return shots_.at(i); }
    // The screen just before the first byte of script step i or a later one was read: the
    // screen a click's keys left, for the step after the click.
    const Screenshot& beforeStep(size_t i) const;
    const Screenshot& last() const { return shots_.at(shots_.size() - 1); }
    size_t size() const { return shots_.size(); }
    const std::vector<Screenshot>& all() const { return shots_; }

   private:
    std::vector<Screenshot> shots_;
};

// Every cell of text at (x, y) holds that character in that attribute.
testing::AssertionResult shows(const Screenshot& s, int x, int y, std::string_view text, uint8_t attribute);

// Two screens alike cell for cell over rows first to last; a difference is reported at its first cell.
testing::AssertionResult sameCells(const CellBuffer& found, const CellBuffer& expected, int first = 1,
                                   int last = screenHeight);

}  // namespace doduv::test
