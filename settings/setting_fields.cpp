// The names and the checks walk the table; an entry row's field is there once per entry.
#include "settings/setting_fields.h"

#include <algorithm>
#include <iterator>

#include "base/report_escaping.h"
#include "settings/setting_print.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

std::vector<SettingField> buildFields() {
    std::vector<SettingField> fields;
    fields.reserve(std::size(settingRows) + extColorCount * std::size(entryRows));
    for (const SettingRow& r : settingRows) fields.push_back({std::string(r.name), r.line, r.kind, &r});
    for (int n = 1; n <= extColorCount; ++n)
        for (const SettingRow& r : entryRows)
            fields.push_back({entryName(n) + "." + std::string(r.name), entryLine(r, n), r.kind, &r, n});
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

// S is Settings or const Settings.
template <typename S>
auto& numberIn(S& s, const SettingField& f) {
    return f.kind == SettingKind::extColor ? s.entry(f.entry).color : numberIn(s, *f.row);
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
    for (const SettingRow& r : settingRows) names += std::string(r.name) + ", ";
    for (const SettingRow& r : entryRows) names += std::string(entryTableName) + ".N." + std::string(r.name) + ", ";
    names.resize(names.size() - 2);
    return "unknown setting " + quotedForReport(name) + "; allowed: " + names + " (N from 1 to " +
           std::to_string(extColorCount) + ")";
}

std::string entryName(int entry) { return std::string(entryTableName) + "." + std::to_string(entry); }

int16_t& numberOf(Settings& s, const SettingField& f) { return numberIn(s, f); }
int16_t numberOf(const Settings& s, const SettingField& f) { return numberIn(s, f); }
uint8_t& characterOf(Settings& s, const SettingField& f) { return characterIn(s, *f.row); }
uint8_t characterOf(const Settings& s, const SettingField& f) { return characterIn(s, *f.row); }
bool& flagOf(Settings& s, const SettingField& f) { return flagIn(s, *f.row); }
bool flagOf(const Settings& s, const SettingField& f) { return flagIn(s, *f.row); }

std::string allowedValues(const SettingField& f) {
    switch (f.kind) {
        case SettingKind::number: return "-32768 to 32767";
        case SettingKind::screenColor: return "1 to 15, or " + colorNameList(false);
        case SettingKind::character: return std::string(f.row->allowed);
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
        case SettingKind::number:
        case SettingKind::flag: return {};
        case SettingKind::screenColor:
            if (isScreenColor(numberOf(s, f))) return {};
            return Refusal{"not a screen colour; allowed: 1 to 15"};
        case SettingKind::character:
            if (isChoice(*f.row, characterOf(s, f))) return {};
            return Refusal{"not a " + std::string(f.row->what) + allowed};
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
