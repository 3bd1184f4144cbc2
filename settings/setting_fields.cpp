// A field is found by its file line: lines 2-9 the colours, 10 and 11 the two
// characters, 12-18 the flags, and from 27 on each entry's text, then its colour.
#include "settings/setting_fields.h"

#include <algorithm>
#include <array>

#include "base/report_escaping.h"
#include "settings/setting_print.h"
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
auto& numberIn(S& s, const SettingField& f) {
    if (f.kind == SettingKind::extColor) return s.entry(f.entry).color;
    return s.*colorFields[size_t(f.line - firstColorLine)];
}
template <typename S>
auto& characterIn(S& s, const SettingField& f) {
    return f.line == sortKeyLine ? s.sortKey : s.dirFormat;
}
template <typename S>
auto& flagIn(S& s, const SettingField& f) {
    return s.*flagFields[size_t(f.line - firstFlagLine)];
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

std::string colorNameList(bool blink) {
    std::string out;
    for (size_t c = blue; c <= white; ++c) out += (c == blue ? "" : ", ") + std::string(colorNames[c]);
    return blink ? out + ", each also as blink-NAME" : out;
}

// An entry's text: <DIR> for the first, else as the editor stores an edit, or free.
Checked<> checkExtText(const Settings& s, const SettingField& f) {
    const std::string& t = s.entry(f.entry).ext;
    if (f.entry == 1) return t == dirEntryText ? Checked<>() : Refusal{"is not <DIR>"};
    if (t.empty()) return {};
    return checkStoredExtension(t);
}

// An entry's colour: 0 exactly when the entry is free (entry 1 never is).
Checked<> checkExtColor(const Settings& s, const SettingField& f) {
    const ExtColorEntry& e = s.entry(f.entry);
    if (e.ext.empty() && f.entry != 1)
        return e.color == 0 ? Checked<>() : Refusal{"a free entry (no text) has colour 0"};
    if (isExtColor(e.color)) return {};
    return Refusal{"not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 (blinking)"};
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
    return "unknown setting " + quotedForReport(name) + "; allowed: " + names +
           "extColors.N.ext, extColors.N.color (N from 1 to 30)";
}

std::string entryName(int entry) { return "extColors." + std::to_string(entry); }

int16_t& numberOf(Settings& s, const SettingField& f) { return numberIn(s, f); }
int16_t numberOf(const Settings& s, const SettingField& f) { return numberIn(s, f); }
uint8_t& characterOf(Settings& s, const SettingField& f) { return characterIn(s, f); }
uint8_t characterOf(const Settings& s, const SettingField& f) { return characterIn(s, f); }
bool& flagOf(Settings& s, const SettingField& f) { return flagIn(s, f); }
bool flagOf(const Settings& s, const SettingField& f) { return flagIn(s, f); }

std::string allowedValues(const SettingField& f) {
    switch (f.kind) {
        case SettingKind::reservedNumber: return "-32768 to 32767";
        case SettingKind::screenColor: return "1 to 15, or " + colorNameList(false);
        case SettingKind::sortKey: return "N (name), E (extension), S (size), D (date), O (no sorting)";
        case SettingKind::dirFormat: return "1, 2, 3 or 6 (columns)";
        case SettingKind::flag: return "yes, no, on, off, true, false, 1, 0";
        case SettingKind::extColor:
            return "1 to 15, 17 to 31 (blinking), or " + colorNameList(true) + "; 0 only with " + entryName(f.entry) +
                   ".ext= (a free entry)";
        case SettingKind::extText:
            if (f.entry == 1) return std::string("<DIR> only, the directories' entry");
            return "1 to 3 characters as typed in the edit field, not only blanks; the quoted 5-character form "
                   "as printed; or nothing, to free the entry";
    }
    return {};
}

Checked<> checkValue(const Settings& s, const SettingField& f) {
    const std::string allowed = "; allowed: " + allowedValues(f);
    switch (f.kind) {
        case SettingKind::reservedNumber:
        case SettingKind::flag: return {};
        case SettingKind::screenColor:
            if (isScreenColor(numberOf(s, f))) return {};
            return Refusal{"not a screen colour; allowed: 1 to 15"};
        case SettingKind::sortKey: return isSortKey(s.sortKey) ? Checked<>() : Refusal{"not a sort key" + allowed};
        case SettingKind::dirFormat:
            return isDirFormat(s.dirFormat) ? Checked<>() : Refusal{"not a directory format" + allowed};
        case SettingKind::extText: {
            const Checked<> text = checkExtText(s, f);
            return text ? text : Refusal{text.reason() + allowed};
        }
        case SettingKind::extColor: return checkExtColor(s, f);
    }
    return {};
}

std::string DomainProblem::report() const {
    return "line " + std::to_string(line) + ": " + name + "=" + value + ": " + reason;
}

std::vector<DomainProblem> checkSettings(const Settings& s) {
    std::vector<DomainProblem> problems;
    for (const SettingField& f : settingFields())
        if (const Checked<> verdict = checkValue(s, f); !verdict)
            problems.push_back({f.line, f.name, printValue(s, f), verdict.reason()});
    return problems;
}

}  // namespace doduv
