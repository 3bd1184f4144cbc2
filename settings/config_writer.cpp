// Every field is written exactly as held, in or out of its domain, so that
// whatever a load took in goes back out unchanged.
#include "settings/config_writer.h"

#include "settings/setting_table.h"

namespace doduv {

namespace {

constexpr const char* lineEnd = "\r\n";
constexpr const char* fillerLine = "99999";

// A row's value as held, then the line end: numbers in decimal, flags 1 or 0, characters
// and texts as their bytes. Entry (1-30) for an entry row.
void writeValue(std::string& out, const Settings& s, const SettingRow& r, int entry) {
    switch (r.kind) {
        case SettingKind::number:
        case SettingKind::screenColor: out += std::to_string(numberIn(s, r)); break;
        case SettingKind::flag: out += flagIn(s, r) ? '1' : '0'; break;
        case SettingKind::character: out += char(characterIn(s, r)); break;
        case SettingKind::extText: out += s.entry(entry).ext; break;
        case SettingKind::extColor: out += std::to_string(s.entry(entry).color); break;
    }
    out += lineEnd;
}

}  // namespace

std::string formatConfig(const Settings& s) {
    std::string out;
    out += configVersion;
    out += lineEnd;
    for (const SettingRow& r : settingRows) writeValue(out, s, r, 0);
    for (int i = 0; i < fillerLineCount; ++i) {
        out += fillerLine;
        out += lineEnd;
    }
    for (int n = 1; n <= extColorCount; ++n)
        for (const SettingRow& r : entryRows) writeValue(out, s, r, n);
    return out;
}

std::string newFileConfig() {
    Settings fresh;
    fresh.entry(1).ext.clear();
    return formatConfig(fresh);
}

}  // namespace doduv
