// Reading VX.CFG's 86 lines into a Settings record by the lister's own reading
// primitives: line skip, 5-character text, character, and number ('$' for hex).
// The record returned already has entry 1's text set to "<DIR>", as after every load.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace doduv {

constexpr int malformedNumber = 106;
constexpr int configLineCount = 86;

// Stops the program with malformedNumber when a number line does not hold a number.
Settings parseConfig(std::string_view bytes, const std::string& fileName);

}  // namespace doduv
