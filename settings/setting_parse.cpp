// Each kind of value has its reader, which gives the value or why it is refused; a
// refusal becomes one line naming the setting, the value as given and what is allowed.
#include "settings/setting_parse.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "base/code_page_437.h"
#include "base/pc_text.h"
#include "base/report_escaping.h"
#include "base/switch_word.h"
#include "base/utf8.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_fields.h"
#include "settings/setting_print.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

// Decimal, with an optional sign, and within 16 bits: no other number is a setting's.
std::optional<int16_t> decimal(std::string_view v) {
    size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
    if (i == v.size() || v.size() - i > 6) return std::nullopt;
    long n = 0;
    for (size_t j = i; j < v.size(); ++j) {
        if (v[j] < '0' || v[j] > '9') return std::nullopt;
        n = n * 10 + (v[j] - '0');
    }
    if (v[0] == '-') n = -n;
    if (n < INT16_MIN || n > INT16_MAX) return std::nullopt;
    return int16_t(n);
}

// A number, a palette name, or for extension colours blink-NAME too.
std::optional<int16_t> colorValue(std::string_view v, bool blinkNames) {
    if (auto n = decimal(v)) return n;
    constexpr std::string_view blinkPrefix = "blink-";
    const bool blink =
        blinkNames && v.size() > blinkPrefix.size() && equalsIgnoringCase(v.substr(0, blinkPrefix.size()), blinkPrefix);
    if (auto c = colorByName(blink ? v.substr(blinkPrefix.size()) : v)) return int16_t(*c + (blink ? 16 : 0));
    return std::nullopt;
}

bool isQuoted(std::string_view v) { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of quoteText's form, read back; refused for anything it never writes.
Checked<std::string> unquote(std::string_view v) {
    const Refusal notQuoted{"is not a quoted text (\\\" \\\\ and \\xHH are its escapes)"};
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const char c = v[i];
        if (c == '"' || uint8_t(c) < 32 || uint8_t(c) >= 127) return notQuoted;
        if (c != '\\') {
            out += c;
        } else if (i + 2 < v.size() && (v[i + 1] == '"' || v[i + 1] == '\\')) {
            out += v[++i];
        } else if (i + 4 < v.size() && v[i + 1] == 'x' && hexValue(v[i + 2]) >= 0 && hexValue(v[i + 3]) >= 0) {
            out += char(hexValue(v[i + 2]) * 16 + hexValue(v[i + 3]));
            i += 3;
        } else {
            return notQuoted;
        }
    }
    return out;
}

// UTF-8 as a terminal sends it, each character the byte the edit field gets for it: code
// page 437's for a character it has, the control byte itself for a control character.
Checked<std::string> typedBytes(std::string_view v) {
    std::string out;
    for (size_t i = 0, length = 0; i < v.size(); i += length) {
        const std::optional<char32_t> c = decodeUtf8(v.substr(i), length);
        if (!c) return Refusal{"is not UTF-8"};
        const std::optional<uint8_t> b = *c < 32 ? std::optional<uint8_t>(uint8_t(*c)) : unicodeToCp437(*c);
        if (!b) return Refusal{"holds a character the edit field cannot take"};
        out += char(*b);
    }
    return out;
}

Checked<int16_t> numberValue(const SettingField& f, std::string_view v, ValueRange range) {
    // Any number a line can hold, or the name of a colour.
    if (range == ValueRange::anyFile) {
        if (auto n = colorValue(v, f.kind() == SettingKind::extColor)) return *n;
        return Refusal{"is not a 16-bit number"};
    }
    switch (f.kind()) {
        case SettingKind::number:
            if (auto n = decimal(v)) return *n;
            return Refusal{"is not a 16-bit number"};
        case SettingKind::screenColor:
            if (auto n = colorValue(v, false); n && isScreenColor(*n)) return *n;
            return Refusal{"is not a screen colour"};
        default:
            // 0 only as print shows a free entry; "black" names no colour an entry can have.
            if (auto n = colorValue(v, true); n && (isExtColor(*n) || (*n == 0 && decimal(v)))) return *n;
            return Refusal{"is not an extension colour"};
    }
}

Checked<uint8_t> characterValue(const SettingField& f, std::string_view v, ValueRange range) {
    const Checked<std::string> c = isQuoted(v) ? unquote(v) : Checked<std::string>(std::string(v));
    // Exactly the byte given, as --print shows it: a file's "e" stays "e".
    if (range == ValueRange::anyFile) {
        if (c && c->size() == 1) return uint8_t((*c)[0]);
        return Refusal{"is not one character"};
    }
    const uint8_t ch = c && c->size() == 1 ? upperCase(uint8_t((*c)[0])) : 0;
    if (isChoice(*f.row, ch)) return ch;
    return Refusal{"is not a " + std::string(f.row->what)};
}

Checked<bool> flagValue(std::string_view v) {
    if (const std::optional<bool> on = switchWord(v)) return *on;
    return Refusal{"is not yes or no"};
}

// An extension typed: blanks after the third character are taken as the stored form's,
// its quotes lost. Entry 1 takes only <DIR>, in any case.
Checked<std::string> typedExtText(const SettingField& f, std::string text) {
    if (f.entry == 1)
        return storedExtension(text) == dirEntryText ? Checked<std::string>(dirEntryText) : Refusal{"is not <DIR>"};
    if (text.empty()) return text;
    const size_t end = text.find_last_not_of(' ');
    if (text.size() > size_t(extTypedMax) && text.size() <= size_t(extStoredWidth) && end < size_t(extTypedMax))
        text.resize(size_t(extTypedMax));
    return storeTypedExtension(text);
}

// A text the reader can give: at most 5 bytes, none of them the line's end or Ctrl-Z,
// where the reading of a text stops.
Checked<> readableText(std::string_view text) {
    if (text.size() > size_t(extStoredWidth)) return Refusal{"is longer than the 5 characters a line holds"};
    for (const char c : text) {
        if (c == '\r') return Refusal{"holds byte 13 (CR), which ends the line in the file"};
        if (uint8_t(c) == endOfDataMark) return Refusal{"holds byte 26 (Ctrl-Z), where reading the file stops"};
    }
    return {};
}

// An extension in the quoted form, exactly as stored.
Checked<std::string> quotedExtText(const SettingField& f, std::string_view v, ValueRange range) {
    const Checked<std::string> text = unquote(v);
    if (!text) return text;
    if (f.entry == 1) return *text == dirEntryText ? text : Refusal{"is not <DIR>"};
    if (text->empty()) return text;
    if (range == ValueRange::anyFile) {
        const Checked<> readable = readableText(*text);
        return readable ? text : Refusal{readable.reason()};
    }
    const Checked<> stored = checkStoredExtension(*text);
    return stored ? text : Refusal{stored.reason()};
}

Checked<std::string> extTextValue(const SettingField& f, std::string_view v, ValueRange range) {
    if (isQuoted(v)) return quotedExtText(f, v, range);
    const Checked<std::string> typed = typedBytes(v);
    return typed ? typedExtText(f, *typed) : typed;
}

// Stores what the reader gives, or says why not.
template <typename T>
Checked<> store(T& field, const Checked<T>& value) {
    if (!value) return Refusal{value.reason()};
    field = *value;
    return {};
}

// touched gets the entries whose text or colour was set.
Checked<> applyPair(Settings& s, std::string_view pair, ValueRange range, std::set<int>& touched) {
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return Refusal{quotedForReport(pair) + " is not NAME=VALUE"};
    const std::string_view name = pair.substr(0, eq), v = pair.substr(eq + 1);
    const SettingField* f = findSettingField(name);
    if (!f) return Refusal{unknownSettingReport(name)};
    if (f->entry != 0) touched.insert(f->entry);
    Checked<> stored;
    switch (f->kind()) {
        case SettingKind::number:
        case SettingKind::screenColor:
        case SettingKind::extColor: stored = store(numberOf(s, *f), numberValue(*f, v, range)); break;
        case SettingKind::character: stored = store(characterOf(s, *f), characterValue(*f, v, range)); break;
        case SettingKind::flag: stored = store(flagOf(s, *f), flagValue(v)); break;
        case SettingKind::extText: {
            ExtColorEntry& e = s.entry(f->entry);
            stored = store(e.ext, extTextValue(*f, v, range));
            if (stored && e.ext.empty()) e.color = 0;  // freed, as C leaves it
            break;
        }
    }
    if (stored) return stored;
    return Refusal{f->name + ": " + quotedForReport(v) + " " + stored.reason() + "; allowed" +
                   (range == ValueRange::anyFile ? " with --force: " : ": ") + allowedValues(*f, range)};
}

// An entry a set has touched must end as the editor leaves one: a text with a colour, or free.
Checked<> checkEntryWhole(int n, const ExtColorEntry& e) {
    const std::string name = entryName(n);
    if (n == 1 && e.color == 0)
        return Refusal{name + ": entry 1 cannot be free; allowed: a colour 1 to 15 or 17 to 31"};
    if (!e.ext.empty() && e.color == 0)
        return Refusal{name + ": a text without a colour; give " + name +
                       ".color too (1 to 15 or 17 to 31), or free the entry with " + name + ".ext="};
    if (e.ext.empty() && e.color != 0)
        return Refusal{name + ": a colour without a text; give " + name + ".ext too, or free the entry with " + name +
                       ".ext= alone"};
    return {};
}

// The record as the reader would read it back from what the writer makes of it: a value
// that would come back otherwise is refused, whatever the rules above let through.
Checked<> readsBack(const Settings& s) {
    const Settings again = parseConfig(formatConfig(s), "(the record as saved)");
    for (const SettingField& f : settingFields())
        if (printValue(again, f) != printValue(s, f))
            return Refusal{f.name + ": " + printValue(s, f) + " would read back from the file as " +
                           printValue(again, f)};
    return {};
}

}  // namespace

Checked<bool> setSettings(Settings& s, const std::vector<std::string>& pairs, ValueRange range) {
    Settings next = s;
    std::set<int> touched;
    for (const std::string& pair : pairs)
        if (const Checked<> applied = applyPair(next, pair, range, touched); !applied) return Refusal{applied.reason()};
    // A file may hold an entry half made; --force copies it as it is.
    if (range == ValueRange::editors)
        for (int n : touched)
            if (const Checked<> whole = checkEntryWhole(n, next.entry(n)); !whole) return Refusal{whole.reason()};
    if (const Checked<> back = readsBack(next); !back) return Refusal{back.reason()};
    const bool changed = !(next == s);
    s = next;
    return changed;
}

}  // namespace doduv
