// The miniature of the lister's output inside the colour editor's "Sample Screen"
// window (rows 5-15, columns 4-76), and the random file sizes it shows.
#pragma once

#include "editors/program.h"

namespace doduv {

// The six random sample file sizes and their total, drawn once per run.
void sampleSizes(Program& p);

// Paints every piece in the colour field that governs it; leaves the background at 0.
void drawSampleScreen(Program& p);

}  // namespace doduv
