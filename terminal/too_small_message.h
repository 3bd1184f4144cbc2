// What a terminal smaller than the screen shows instead of it: one wording at every size,
// how to go on and how to leave (or, confirming, that leaving loses unsaved changes),
// wrapped at blanks into lines that fit the terminal with its last column left free.
#pragma once

#include <string>
#include <vector>

namespace doduv {

// The fewest rows the screen shows in: a 24-row terminal shows all of it but one row,
// which on every screen holds only the title screen's shade.
constexpr int smallestRows = 24, leftOutRow = 24;

// The lines for a terminal of cols x rows, top row first: each shorter than cols, at most
// rows of them; what does not fit below is left out.
std::vector<std::string> tooSmallMessage(int cols, int rows, bool confirming);

}  // namespace doduv
