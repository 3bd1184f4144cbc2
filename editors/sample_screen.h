// The miniature of the lister's output inside the colour editor's "Sample Screen"
// window (rows 5-15, columns 4-76), and the random file sizes it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace doduv {

struct Program;

// The six file sizes of the sample, as shown, and their total: the same every time the
// editor opens in one run.
struct SampleSizes {
    std::array<std::string, 6> sampleSizeText;
    int32_t sampleTotal = 0;
};

// Draws the six random sizes and their total into p.sample, once per run.
void sampleSizes(Program& p);

// Paints every piece in the colour field that governs it; leaves the background at 0.
void drawSampleScreen(Program& p);

}  // namespace doduv
