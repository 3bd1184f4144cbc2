#include "terminal/soft_blink.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace doduv {

namespace {

// The name itself or one of its variants (alacritty-direct, rxvt-unicode-256color).
bool namedFor(std::string_view term, std::string_view family) {
    return term == family || (term.starts_with(family) && term.size() > family.size() && term[family.size()] == '-');
}

}  // namespace

BlinkMode blinkModeFor(std::string_view term, bool entryBlinks, const char* setting) {
    std::string asked = setting != nullptr ? setting : "";
    std::transform(asked.begin(), asked.end(), asked.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (asked == "terminal") return BlinkMode::terminal;
    if (asked == "soft") return BlinkMode::soft;
    if (asked == "off") return BlinkMode::off;
    // Both draw the blink attribute as nothing (rxvt-unicode as a bright background).
    const bool drawsNoBlink = namedFor(term, "alacritty") || namedFor(term, "rxvt-unicode");
    return entryBlinks && !drawsNoBlink ? BlinkMode::terminal : BlinkMode::soft;
}

}  // namespace doduv
