// Texts are bytes of code page 437: printed as ASCII escapes so a line stays one line of
// ASCII, and in JSON as one character per byte so that a parser gets the bytes back.
#include "settings/setting_print.h"

#include <cstdint>

#include "base/code_page_437.h"

namespace doduv {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool printableAscii(uint8_t b) { return b >= 32 && b < 127; }

std::string characterValue(uint8_t c) {
    if (printableAscii(c) && c != ' ' && c != '"' && c != '\\') return std::string(1, char(c));
    return quoteText(std::string(1, char(c)));
}

// One character per byte, so that the JSON string holds the bytes exactly: code page 437's
// glyph, but control bytes stay control characters (0 would be a second blank), and 255,
// shown as a blank, is the no-break space it stands for.
char32_t jsonCharacter(uint8_t b) {
    if (b < 32 || b == 127) return b;
    if (b == 255) return U'\u00A0';
    return cp437ToUnicode[b];
}

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (char byte : bytes) {
        const char32_t c = jsonCharacter(uint8_t(byte));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(c >> shift) & 0xF];
        }
    }
    return out + '"';
}

}  // namespace

std::string quoteText(std::string_view bytes) {
    const size_t first = bytes.find_first_not_of(' '), last = bytes.find_last_not_of(' ');
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const uint8_t b = uint8_t(c);
        const bool endBlank = c == ' ' && (first == std::string_view::npos || i < first || i > last);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (printableAscii(b) && !endBlank) {
            out += c;
        } else {
            out += "\\x";
            out += hexDigits[b >> 4];
            out += hexDigits[b & 0xF];
        }
    }
    return out + '"';
}

std::string printValue(const Settings& s, const SettingField& f) {
    switch (f.kind) {
        case SettingKind::reservedNumber:
        case SettingKind::screenColor:
        case SettingKind::extColor: return std::to_string(numberOf(s, f));
        case SettingKind::sortKey:
        case SettingKind::dirFormat: return characterValue(characterOf(s, f));
        case SettingKind::flag: return flagOf(s, f) ? "yes" : "no";
        case SettingKind::extText: return quoteText(s.entry(f.entry).ext);
    }
    return {};
}

std::string printSettings(const Settings& s) {
    std::string out;
    for (const SettingField& f : settingFields()) out += f.name + "=" + printValue(s, f) + "\n";
    return out;
}

std::string settingsJson(const Settings& s) {
    std::string out = "{\n";
    for (const SettingField& f : settingFields()) {
        if (f.entry != 0) break;
        out += "  \"" + f.name + "\": ";
        if (f.kind == SettingKind::sortKey || f.kind == SettingKind::dirFormat)
            out += jsonString(std::string(1, char(characterOf(s, f))));
        else if (f.kind == SettingKind::flag)
            out += flagOf(s, f) ? "true" : "false";
        else
            out += printValue(s, f);
        out += ",\n";
    }
    out += "  \"extColors\": [\n";
    for (int n = 1; n <= extColorCount; ++n) {
        const ExtColorEntry& e = s.entry(n);
        out += "    {\"ext\": " + jsonString(e.ext) + ", \"color\": " + std::to_string(e.color) + "}";
        out += n < extColorCount ? ",\n" : "\n";
    }
    return out + "  ]\n}\n";
}

}  // namespace doduv
