// Texts are bytes of code page 437: printed as ASCII escapes so a line stays one line of
// ASCII, and in JSON as one character per byte so that a parser gets the bytes back.
#include "settings/setting_print.h"

#include <cstdint>

#include "base/code_page_437.h"

namespace doduv {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool printableAscii(uint8_t b) { return b >= 32 && b < 127; }

// N prints bare as N, while a blank goes through quoteText and comes out as "\x20": a lone blank
// both begins and ends its text, so it is escaped there.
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
            // Four digits from the highest down, leading zeros kept, as JSON needs exactly four:
            // byte 0x82 is U+00E9 and gives 0, 0, E, 9. One escape is enough because no code page
            // 437 character lies above U+FFFF.
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(c >> shift) & 0xF];
        }
    }
    return out + '"';
}

// entry counts only for the two entry kinds, whose rows have null member pointers and so must go
// through s.entry; for other rows callers may pass 0.
std::string printedValue(const Settings& s, const SettingRow& r, int entry) {
    switch (r.kind) {
        case SettingKind::number:
        case SettingKind::screenColor: return std::to_string(numberIn(s, r));
        case SettingKind::character: return characterValue(characterIn(s, r));
        case SettingKind::flag: return flagIn(s, r) ? "yes" : "no";
        case SettingKind::extText: return quoteText(s.entry(entry).ext);
        case SettingKind::extColor: return std::to_string(s.entry(entry).color);
    }
    return {};
}

// Numbers and flags as JSON's own, characters and texts as strings.
std::string jsonValue(const Settings& s, const SettingRow& r, int entry) {
    switch (r.kind) {
        case SettingKind::character: return jsonString(std::string(1, char(characterIn(s, r))));
        case SettingKind::flag: return flagIn(s, r) ? "true" : "false";
        case SettingKind::extText: return jsonString(s.entry(entry).ext);
        case SettingKind::number:
        case SettingKind::screenColor:
        // A decimal number is already valid JSON, so these kinds share the printed form below.
        case SettingKind::extColor: break;
    }
    return printedValue(s, r, entry);
}

}  // namespace

std::string quoteText(std::string_view bytes) {
    // Both are npos for an empty or all-blank text, and then every blank counts as an end blank.
    // For "A B " first is 0 and last is 2: the blank at 1 stays, the one at 3 becomes \x20.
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
            // Always two digits, which is what unquote reads, so a hex digit following in the text
            // is not taken into the escape. b is unsigned, so the shift cannot give a negative
            // index for bytes from 128 up.
            out += "\\x";
            out += hexDigits[b >> 4];
            out += hexDigits[b & 0xF];
        }
    }
    return out + '"';
}

// The diffs here and readsBack in setting_parse compare records by this text, so two different
// values of a setting must never print alike.
std::string printValue(const Settings& s, const SettingField& f) { return printedValue(s, *f.row, f.entry); }

std::string printSettings(const Settings& s) {
    std::string out;
    for (const SettingField& f : settingFields()) out += f.name + "=" + printValue(s, f) + "\n";
    return out;
}

std::string settingsJson(const Settings& s) {
    std::string out = "{\n";
    // Each line can end with a comma because the entry array always follows.
    for (const SettingRow& r : settingRows) out += "  \"" + std::string(r.name) + "\": " + jsonValue(s, r, 0) + ",\n";
    out += "  \"" + std::string(entryTableName) + "\": [\n";
    for (int n = 1; n <= extColorCount; ++n) {
        // Opens the object before the first member, then turns into the separator between members.
        std::string_view before = "    {";
        for (const SettingRow& r : entryRows) {
            out += before;
            out += "\"" + std::string(r.name) + "\": " + jsonValue(s, r, n);
            before = ", ";
        }
        // JSON allows no comma after the last element.
        out += n < extColorCount ? "},\n" : "}\n";
    }
    return out + "  ]\n}\n";
}

std::string diffLines(const Settings& old, const Settings& now) {
    std::string out;
    for (const SettingField& f : settingFields())
        if (const std::string was = printValue(old, f), is = printValue(now, f); was != is)
            out += f.name + ": " + was + " -> " + is + "\n";
    return out;
}

// changed is printed as the caller gives it, not worked out from the list, so true can stand
// beside an empty list.
std::string diffJson(const Settings& old, const Settings& now, bool changed) {
    std::string changes;
    for (const SettingField& f : settingFields()) {
        if (printValue(old, f) == printValue(now, f)) continue;
        changes += changes.empty() ? "\n" : ",\n";
        changes += "    {\"name\": \"" + f.name + "\", \"old\": " + jsonValue(old, *f.row, f.entry) +
                   ", \"new\": " + jsonValue(now, *f.row, f.entry) + "}";
    }
    // An empty list closes on its own line as []; otherwise the bracket goes on a new line after
    // the last change.
    return std::string("{\n  \"changed\": ") + (changed ? "true" : "false") + ",\n  \"changes\": [" + changes +
           (changes.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace doduv
