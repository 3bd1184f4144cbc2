// What a terminal smaller than the screen shows instead of it: one wording at every size,
// how to go on and how to leave (or, confirming, that leaving loses unsaved changes),
// wrapped at blanks into lines that fit the terminal with its last column left free.
#pragma once

#include <string>
#include <vector>

#include "terminal/screen_place.h"

namespace doduv {

// The lines for a terminal of cols x rows, top row first: each shorter than cols, at most
// rows of them; what does not fit below is left out.
std::vector<std::string> tooSmallMessage(int cols, int rows, bool confirming);

}  // namespace doduv
