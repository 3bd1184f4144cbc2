// Whole frames as text: a region of the screen as rows of UTF-8 glyphs, through the
// terminal's own code page 437 table, and as rows of one letter per attribute from a
// legend the test declares. Regions are 1-based and inclusive; every row ends in '\n'.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console.h"

namespace doduv::test {

struct Region {
    int left, top, right, bottom;
};

// One letter for each attribute a frame holds.
using Legend = std::vector<std::pair<char, uint8_t>>;

std::string glyphRows(const CellBuffer& cells, Region r);
// '?' stands for an attribute the legend has no letter for.
std::string attributeRows(const CellBuffer& cells, Region r, const Legend& legend);

// The region shows these glyphs in these attributes; a failure prints what was found
// beside what was expected, row by row, and names attributes missing from the legend.
testing::AssertionResult showsFrame(const CellBuffer& cells, Region r, const Legend& legend, std::string_view glyphs,
                                    std::string_view attributes);

// A whole row of the screen's 80 columns: the text from the column given (1-based), blanks around it.
std::string rowWith(int column, const std::string& text);

}  // namespace doduv::test

// EXPECT_TRUE(showsFrame(...)) without echoing the literal frame above the comparison.
#define EXPECT_FRAME(...)                                                                                        \
    do {                                                                                                         \
        if (const ::testing::AssertionResult frameResult = ::doduv::test::showsFrame(__VA_ARGS__); !frameResult) \
            ADD_FAILURE() << frameResult.message();                                                              \
    } while (0)
