// Every field is written exactly as held, in or out of its domain, so that
// whatever a load took in goes back out unchanged.
#include "settings/config_writer.h"

namespace doduv {

namespace {

constexpr const char* lineEnd = "\r\n";
constexpr const char* fillerLine = "99999";
constexpr int fillerLines = 8;

}  // namespace

std::string formatConfig(const Settings& s) {
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += lineEnd;
    };
    auto number = [&line](int16_t n) { line(std::to_string(n)); };
    auto flag = [&line](bool yes) { line(yes ? "1" : "0"); };

    line(configVersion);
    for (int16_t color : {s.reservedColor, s.pauseColor, s.borderColor, s.normalColor, s.highlightColor, s.sizeColor,
                          s.dateColor, s.timeColor})
        number(color);
    line(std::string(1, char(s.sortKey)));
    line(std::string(1, char(s.dirFormat)));
    for (bool yes : {s.screenPausing, s.screenClearing, s.separateDirs, s.sortDescending, s.showHidden, s.directWrites,
                     s.snowChecking})
        flag(yes);
    for (int i = 0; i < fillerLines; ++i) line(fillerLine);
    for (const ExtColorEntry& e : s.extColors) {
        line(e.ext);
        number(e.color);
    }
    return out;
}

std::string newFileConfig() {
    Settings fresh;
    fresh.entry(1).ext.clear();
    return formatConfig(fresh);
}

}  // namespace doduv
