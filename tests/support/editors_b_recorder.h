// What the user saw before each key read of a scripted run: the cells, the cursor
// and lastKey, kept frame by frame so a test can look back at any moment.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace doduv::test {

using Frame = Snapshot;
inline void recordFrames(TestProgram& t, std::vector<Frame>& frames) { recordSnapshots(t, frames); }

// The first cell where two screens differ, within rows first..last, or "" when none does.
inline std::string firstDifference(const CellBuffer& a, const CellBuffer& b, int first = 1, int last = screenHeight) {
    for (int y = first; y <= last; ++y)
        for (int x = 1; x <= screenWidth; ++x) {
            const Cell& ca = a[size_t((y - 1) * screenWidth + (x - 1))];
            const Cell& cb = b[size_t((y - 1) * screenWidth + (x - 1))];
            if (!(ca == cb))
                return "(" + std::to_string(x) + "," + std::to_string(y) + "): ch " + std::to_string(ca.ch) + " attr " +
                       std::to_string(ca.attr) + " vs ch " + std::to_string(cb.ch) + " attr " + std::to_string(cb.attr);
        }
    return "";
}

}  // namespace doduv::test
