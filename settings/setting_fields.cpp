// A field is found by its file line: lines 2-9 the colours, 10 and 11 the two
// characters, 12-18 the flags, and from 27 on each entry's text, then its colour.
#include "settings/setting_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "base/code_page_437.h"
#include "base/utf8.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

constexpr int firstColorLine = 2, sortKeyLine = 10, dirFormatLine = 11, firstFlagLine = 12, firstEntryLine = 27;
constexpr int extTextLine(int entry) { return firstEntryLine + 2 * (entry - 1); }

// clang-format off
constexpr std::array<int16_t Settings::*, 8> colorFields = {
    &Settings::reservedColor, &Settings::pauseColor, &Settings::borderColor, &Settings::normalColor,
    &Settings::highlightColor, &Settings::sizeColor, &Settings::dateColor, &Settings::timeColor};
constexpr std::array<std::string_view, 8> colorFieldNames = {
    "reservedColor", "pauseColor", "borderColor", "normalColor",
    "highlightColor", "sizeColor", "dateColor", "timeColor"};
constexpr std::array<bool Settings::*, 7> flagFields = {
    &Settings::screenPausing, &Settings::screenClearing, &Settings::separateDirs, &Settings::sortDescending,
    &Settings::showHidden, &Settings::directWrites, &Settings::snowChecking};
constexpr std::array<std::string_view, 7> flagFieldNames = {
    "screenPausing", "screenClearing", "separateDirs", "sortDescending",
    "showHidden", "directWrites", "snowChecking"};
// clang-format on

// S is Settings or const Settings.
template <typename S>
auto& numberOf(S& s, const SettingField& f) {
    if (f.kind == SettingKind::extColor) return s.entry(f.entry).color;
    return s.*colorFields[size_t(f.line - firstColorLine)];
}
template <typename S>
auto& characterOf(S& s, const SettingField& f) {
    return f.line == sortKeyLine ? s.sortKey : s.dirFormat;
}
template <typename S>
auto& flagOf(S& s, const SettingField& f) {
    return s.*flagFields[size_t(f.line - firstFlagLine)];
}

std::string entryName(int entry) { return "extColors." + std::to_string(entry); }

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

std::optional<long> decimal(std::string_view v) {
    size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
    if (i == v.size() || v.size() - i > 6) return std::nullopt;
    long n = 0;
    for (size_t j = i; j < v.size(); ++j) {
        if (v[j] < '0' || v[j] > '9') return std::nullopt;
        n = n * 10 + (v[j] - '0');
    }
    return v[0] == '-' ? -n : n;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Console::upperCase(uint8_t(x)) == Console::upperCase(uint8_t(y));
           });
}

// A number, a palette name, or for extension colours blink-NAME too.
std::optional<long> colorValue(std::string_view v, bool blinkNames) {
    if (auto n = decimal(v)) return n;
    constexpr std::string_view blinkPrefix = "blink-";
    const bool blink =
        blinkNames && v.size() > blinkPrefix.size() && equalsIgnoringCase(v.substr(0, blinkPrefix.size()), blinkPrefix);
    if (auto c = colorByName(blink ? v.substr(blinkPrefix.size()) : v)) return *c + (blink ? 16 : 0);
    return std::nullopt;
}

std::optional<bool> flagValue(std::string_view v) {
    for (std::string_view yes : {"yes", "1", "on", "true"})
        if (equalsIgnoringCase(v, yes)) return true;
    for (std::string_view no : {"no", "0", "off", "false"})
        if (equalsIgnoringCase(v, no)) return false;
    return std::nullopt;
}

bool isQuoted(std::string_view v) { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of quoteText's form; nullopt for anything it never writes.
std::optional<std::string> unquote(std::string_view v) {
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const char c = v[i];
        if (c == '"' || !printableAscii(uint8_t(c))) return std::nullopt;
        if (c != '\\') {
            out += c;
        } else if (i + 2 < v.size() && (v[i + 1] == '"' || v[i + 1] == '\\')) {
            out += v[++i];
        } else if (i + 4 < v.size() && v[i + 1] == 'x' && hexValue(v[i + 2]) >= 0 && hexValue(v[i + 3]) >= 0) {
            out += char(hexValue(v[i + 2]) * 16 + hexValue(v[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// UTF-8 as a terminal would send it, each character as the byte code page 437 has for it.
std::optional<std::string> typedBytes(std::string_view v, std::string& fault) {
    std::string out;
    for (size_t i = 0, length = 0; i < v.size(); i += length) {
        const std::optional<char32_t> c = decodeUtf8(v.substr(i), length);
        const std::optional<uint8_t> b = c ? unicodeToCp437(*c) : std::nullopt;
        if (!b) {
            fault = c ? "holds a character the edit field cannot take" : "is not UTF-8";
            return std::nullopt;
        }
        out += char(*b);
    }
    return out;
}

// Says what is wrong with text, an extension typed or stored; empty when nothing is.
std::string faultText(ExtensionFault f, std::string_view text) {
    switch (f) {
        case ExtensionFault::empty: return "is empty";
        case ExtensionFault::tooLong: return "is longer than the 3 characters the edit field takes";
        case ExtensionFault::untypeable: return "holds a character the edit field cannot take";
        case ExtensionFault::onlyBlanks: return "is only blanks";
        case ExtensionFault::cancelled: return "is the edit field's cancel mark";
        case ExtensionFault::wrongWidth: return "has " + std::to_string(text.size()) + " characters, not 5";
        case ExtensionFault::notPadded: return "does not end in the blanks the editor adds to 3 typed characters";
        case ExtensionFault::none: break;
    }
    return {};
}

std::string colorNameList(bool blink) {
    std::string out;
    for (size_t c = blue; c <= white; ++c) out += (c == blue ? "" : ", ") + std::string(colorNames[c]);
    return blink ? out + ", each also as blink-NAME" : out;
}

std::string allowedValues(SettingKind kind, int entry) {
    switch (kind) {
        case SettingKind::reservedNumber: return "-32768 to 32767";
        case SettingKind::screenColor: return "1 to 15, or " + colorNameList(false);
        case SettingKind::sortKey: return "N (name), E (extension), S (size), D (date), O (no sorting)";
        case SettingKind::dirFormat: return "1, 2, 3 or 6 (columns)";
        case SettingKind::flag: return "yes, no, on, off, true, false, 1, 0";
        case SettingKind::extColor:
            return "1 to 15, 17 to 31 (blinking), or " + colorNameList(true) + "; 0 only with " + entryName(entry) +
                   ".ext= (a free entry)";
        case SettingKind::extText:
            if (entry == 1) return std::string("<DIR> only, the directories' entry");
            return "1 to 3 characters as typed in the edit field, not only blanks; the quoted 5-character form "
                   "as printed; or nothing, to free the entry";
    }
    return {};
}

std::string refusal(const SettingField& f, std::string_view value, std::string_view why) {
    return f.name + ": " + quoteText(value, EndBlanks::kept) + " " + std::string(why) +
           "; allowed: " + allowedValues(f.kind, f.entry);
}

// The text an extension setting stores, or the refusal.
std::optional<std::string> extTextValue(const SettingField& f, std::string_view v, std::string& error) {
    std::string fault;
    std::optional<std::string> text;
    if (isQuoted(v)) {
        text = unquote(v);
        if (!text) fault = "is not a quoted text (\\\" \\\\ and \\xHH are its escapes)";
    } else {
        text = typedBytes(v, fault);
        if (text && f.entry == 1) text = storedExtension(*text);  // typed, so upper-cased
    }
    if (text && f.entry == 1) {
        if (*text == dirEntryText) return text;
        fault = "is not <DIR>";
    } else if (text && text->empty()) {
        return text;
    } else if (text && isQuoted(v)) {
        fault = faultText(storedExtensionFault(*text), *text);
        if (fault.empty()) return text;
    } else if (text) {
        // Blanks after the third character, as in the stored form with its quotes lost.
        const size_t end = text->find_last_not_of(' ');
        if (text->size() > size_t(extTypedMax) && text->size() <= size_t(extStoredWidth) && end < size_t(extTypedMax))
            text->resize(size_t(extTypedMax));
        fault = faultText(typedExtensionFault(*text), *text);
        if (fault.empty()) return storedExtension(*text);
    }
    error = refusal(f, v, fault);
    return std::nullopt;
}

// Empty when applied; touched gets the entries whose text or colour was set.
std::string applyPair(Settings& s, std::string_view pair, std::set<int>& touched) {
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return quoteText(pair, EndBlanks::kept) + " is not NAME=VALUE";
    const std::string_view name = pair.substr(0, eq), v = pair.substr(eq + 1);
    const SettingField* f = findSettingField(name);
    if (!f) return unknownSettingReport(name);
    switch (f->kind) {
        case SettingKind::reservedNumber: {
            const auto n = decimal(v);
            if (!n || *n < INT16_MIN || *n > INT16_MAX) return refusal(*f, v, "is not a 16-bit number");
            numberOf(s, *f) = int16_t(*n);
            return {};
        }
        case SettingKind::screenColor: {
            const auto n = colorValue(v, false);
            if (!n || !isScreenColor(int16_t(*n))) return refusal(*f, v, "is not a screen colour");
            numberOf(s, *f) = int16_t(*n);
            return {};
        }
        case SettingKind::extColor: {
            const auto n = colorValue(v, true);
            // 0 only as print shows a free entry; "black" names no colour an entry can have.
            if (!n || !(isExtColor(int16_t(*n)) || (*n == 0 && decimal(v))))
                return refusal(*f, v, "is not an extension colour");
            numberOf(s, *f) = int16_t(*n);
            touched.insert(f->entry);
            return {};
        }
        case SettingKind::sortKey:
        case SettingKind::dirFormat: {
            const std::optional<std::string> c = isQuoted(v) ? unquote(v) : std::string(v);
            const bool sortKey = f->kind == SettingKind::sortKey;
            const uint8_t ch = c && c->size() == 1 ? Console::upperCase(uint8_t((*c)[0])) : 0;
            if (sortKey ? !isSortKey(ch) : !isDirFormat(ch))
                return refusal(*f, v, sortKey ? "is not a sort key" : "is not a directory format");
            characterOf(s, *f) = ch;
            return {};
        }
        case SettingKind::flag: {
            const auto yes = flagValue(v);
            if (!yes) return refusal(*f, v, "is not yes or no");
            flagOf(s, *f) = *yes;
            return {};
        }
        case SettingKind::extText: {
            std::string error;
            const auto text = extTextValue(*f, v, error);
            if (!text) return error;
            ExtColorEntry& e = s.entry(f->entry);
            e.ext = *text;
            if (text->empty()) e.color = 0;  // freed, as C leaves it
            touched.insert(f->entry);
            return {};
        }
    }
    return {};
}

std::string entryRefusal(int n, const ExtColorEntry& e) {
    const std::string name = entryName(n);
    if (n == 1 && e.color == 0) return name + ": entry 1 cannot be free; allowed: a colour 1 to 15 or 17 to 31";
    if (!e.ext.empty() && e.color == 0)
        return name + ": a text without a colour; give " + name +
               ".color too (1 to 15 or 17 to 31), or free the entry with " + name + ".ext=";
    if (e.ext.empty() && e.color != 0)
        return name + ": a colour without a text; give " + name + ".ext too, or free the entry with " + name +
               ".ext= alone";
    return {};
}

std::vector<SettingField> buildFields() {
    std::vector<SettingField> fields;
    for (size_t i = 0; i < colorFieldNames.size(); ++i)
        fields.push_back({std::string(colorFieldNames[i]), firstColorLine + int(i),
                          i == 0 ? SettingKind::reservedNumber : SettingKind::screenColor});
    fields.push_back({"sortKey", sortKeyLine, SettingKind::sortKey});
    fields.push_back({"dirFormat", dirFormatLine, SettingKind::dirFormat});
    for (size_t i = 0; i < flagFieldNames.size(); ++i)
        fields.push_back({std::string(flagFieldNames[i]), firstFlagLine + int(i), SettingKind::flag});
    for (int n = 1; n <= extColorCount; ++n) {
        fields.push_back({entryName(n) + ".ext", extTextLine(n), SettingKind::extText, n});
        fields.push_back({entryName(n) + ".color", extTextLine(n) + 1, SettingKind::extColor, n});
    }
    return fields;
}

}  // namespace

const std::vector<SettingField>& settingFields() {
    static const std::vector<SettingField> fields = buildFields();
    return fields;
}

const SettingField* findSettingField(std::string_view name) {
    const auto& fields = settingFields();
    const auto it =
        std::find_if(fields.begin(), fields.end(), [name](const SettingField& f) { return f.name == name; });
    return it == fields.end() ? nullptr : &*it;
}

std::string unknownSettingReport(std::string_view name) {
    std::string names;
    for (const SettingField& f : settingFields())
        if (f.entry == 0) names += f.name + ", ";
    return "unknown setting " + quoteText(name, EndBlanks::kept) + "; allowed: " + names +
           "extColors.N.ext, extColors.N.color (N from 1 to 30)";
}

std::string quoteText(std::string_view bytes, EndBlanks ends) {
    const size_t first = bytes.find_first_not_of(' '), last = bytes.find_last_not_of(' ');
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const uint8_t b = uint8_t(c);
        const bool endBlank = c == ' ' && (first == std::string_view::npos || i < first || i > last);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (printableAscii(b) && !(endBlank && ends == EndBlanks::escaped)) {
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

SetOutcome setSettings(Settings& s, const std::vector<std::string>& pairs) {
    Settings next = s;
    std::set<int> touched;
    for (const std::string& pair : pairs)
        if (std::string error = applyPair(next, pair, touched); !error.empty()) return {error, false};
    for (int n : touched)
        if (std::string error = entryRefusal(n, next.entry(n)); !error.empty()) return {error, false};
    const bool changed = !(next == s);
    s = next;
    return {{}, changed};
}

std::string DomainProblem::report() const {
    return "line " + std::to_string(line) + ": " + name + "=" + value + ": " + reason;
}

std::vector<DomainProblem> checkSettings(const Settings& s) {
    std::vector<DomainProblem> problems;
    auto problem = [&](const SettingField& f, const std::string& why) {
        problems.push_back({f.line, f.name, printValue(s, f), why});
    };
    for (const SettingField& f : settingFields()) {
        const std::string allowed = "; allowed: " + allowedValues(f.kind, f.entry);
        switch (f.kind) {
            case SettingKind::reservedNumber:
            case SettingKind::flag: break;
            case SettingKind::screenColor:
                if (!isScreenColor(numberOf(s, f))) problem(f, "not a screen colour; allowed: 1 to 15");
                break;
            case SettingKind::sortKey:
                if (!isSortKey(s.sortKey)) problem(f, "not a sort key" + allowed);
                break;
            case SettingKind::dirFormat:
                if (!isDirFormat(s.dirFormat)) problem(f, "not a directory format" + allowed);
                break;
            case SettingKind::extText: {
                const std::string& t = s.entry(f.entry).ext;
                const std::string fault = f.entry == 1 ? (t == dirEntryText ? "" : "is not <DIR>")
                                          : t.empty()  ? ""
                                                       : faultText(storedExtensionFault(t), t);
                if (!fault.empty()) problem(f, fault + allowed);
                break;
            }
            case SettingKind::extColor: {
                const ExtColorEntry& e = s.entry(f.entry);
                if (e.ext.empty() && f.entry != 1) {
                    if (e.color != 0) problem(f, "a free entry (no text) has colour 0");
                } else if (!isExtColor(e.color)) {
                    problem(f, "not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 (blinking)");
                }
                break;
            }
        }
    }
    return problems;
}

}  // namespace doduv
