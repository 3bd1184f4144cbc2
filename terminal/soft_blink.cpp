#include "terminal/soft_blink.h"

#include "base/pc_text.h"

namespace doduv {

namespace {

// The name itself or one of its variants (alacritty-direct, rxvt-unicode-256color).
bool namedFor(std::string_view term, std::string_view family) {
    return term == family || (term.starts_with(family) && term.size() > family.size() && term[family.size()] == '-');
}

}  // namespace

BlinkMode blinkModeFor(std::string_view term, bool entryBlinks, const char* setting) {
    const std::string_view asked = setting != nullptr ? setting : "";
    if (equalsIgnoringCase(asked, "terminal")) return BlinkMode::terminal;
    if (equalsIgnoringCase(asked, "soft")) return BlinkMode::soft;
    if (equalsIgnoringCase(asked, "off")) return BlinkMode::off;
    // Both draw the blink attribute as nothing (rxvt-unicode as a bright background).
    const bool drawsNoBlink = namedFor(term, "alacritty") || namedFor(term, "rxvt-unicode");
    return entryBlinks && !drawsNoBlink ? BlinkMode::terminal : BlinkMode::soft;
}

}  // namespace doduv
