// The names and the checks walk the table; an entry row's field is there once per entry.
#include "settings/setting_fields.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "base/pc_text.h"
#include "base/report_escaping.h"
#include "settings/setting_print.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

// Fields come out in the order of the file's lines: the single settings first, then each entry's
// rows together, entry 1 to the last. findSettingField, closestField and checkSettings walk this
// order, so it decides which of several equal matches wins and how problems are listed. Each field
// points into the setting table and copies no row, and only entry rows are given an entry number
// here.
std::vector<SettingField> buildFields() {
    std::vector<SettingField> fields;
    fields.reserve(std::size(settingRows) + extColorCount * std::size(entryRows));
    for (const SettingRow& r : settingRows) fields.push_back({std::string(r.name), r.line, &r});
    for (int n = 1; n <= extColorCount; ++n)
        for (const SettingRow& r : entryRows)
            fields.push_back({entryName(n) + "." + std::string(r.name), entryLine(r, n), &r, n});
    return fields;
}

// Runs from blue to white, so a colour numbered below blue is never offered. The first name goes
// in without a comma before it.
std::string colorNameList(bool blink) {
    std::string out;
    for (size_t c = blue; c <= white; ++c) out += (c == blue ? "" : ", ") + std::string(colorNames[c]);
    return blink ? out + ", each also as blink-NAME" : out;
}

// An entry's text: <DIR> for the first, else as the editor stores an edit, or free.
Checked<> checkExtText(const Settings& s, const SettingField& f) {
    const std::string& t = s.entry(f.entry).ext;
    if (f.entry == 1) return t == dirEntryText ? Checked<>() : Refusal{"is not <DIR>"};
    // An empty text is acceptable by itself; whether the entry's colour agrees with it is
    // checkExtColor's question, so a mismatch is reported once, on the colour's line.
    if (t.empty()) return {};
    return checkStoredExtension(t);
}

// An entry's colour: 0 exactly when the entry is free (entry 1 never is).
Checked<> checkExtColor(const Settings& s, const SettingField& f) {
    const ExtColorEntry& e = s.entry(f.entry);
    // With no text in entry 5, colour 7 is refused and 0 passes. Entry 1 skips this branch even
    // when its text is empty: its colour is judged as a used entry's, and checkExtText refuses the
    // text.
    if (e.ext.empty() && f.entry != 1)
        return e.color == 0 ? Checked<>() : Refusal{"a free entry (no text) has colour 0"};
    if (isExtColor(e.color)) return {};
    return Refusal{"not a colour an entry with a text can have; allowed: 1 to 15, 17 to 31 (blinking)"};
}

// S is Settings or const Settings.
template <typename S>
auto& numberIn(S& s, const SettingField& f) {
    // An entry's colour needs the entry number, which the row alone doesn't have; other numbers
    // are reached through the row. Both arms must be lvalues of one type, or there would be no
    // reference into the record to return.
    return f.kind() == SettingKind::extColor ? s.entry(f.entry).color : numberIn(s, *f.row);
}

// How many single characters to insert, delete or change, or pairs of neighbours to swap,
// turn one name into the other, letters compared in any case.
size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; the extra
    // row and column stand for the empty beginning.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    const auto same = [](char x, char y) { return upperCase(uint8_t(x)) == upperCase(uint8_t(y)); };
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of deleting a's character, inserting b's, or changing one into the
            // other, which is free when they match.
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // A swap of neighbours costs 1 rather than two changes: for "colro" and "color",
            // d[5][5] becomes d[3][3] + 1 = 1. The tests on i and j come first to keep the indices
            // from going below zero.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The name meant, where one is near enough to be worth naming: the first that begins
// with what was given (three characters at least), else the nearest, first in file order
// of the nearest, when no more than a third of it differs.
const SettingField* closestField(std::string_view given) {
    // Beyond any name's length by far, nothing is near, and the distance would cost much.
    constexpr size_t longestWorthComparing = 64;
    if (given.size() > longestWorthComparing) return nullptr;
    const auto& fields = settingFields();
    // A beginning is tried before distance because the rest of a long name would count as that
    // many insertions and put it out of reach.
    if (given.size() >= 3)
        for (const SettingField& f : fields)
            if (f.name.size() > given.size() &&
                equalsIgnoringCase(std::string_view(f.name).substr(0, given.size()), given))
                return &f;
    const SettingField* best = nullptr;
    size_t bestDistance = 0;
    // Strictly less, so that of equally near names the earliest in the file stays.
    for (const SettingField& f : fields)
        if (const size_t d = editDistance(given, f.name); !best || d < bestDistance) {
            best = &f;
            bestDistance = d;
        }
    // A 12-letter name may differ by 4. For names under three letters the third rounds down to 0,
    // and the minimum of 1 still lets one slip through.
    return best && bestDistance <= std::max<size_t>(1, best->name.size() / 3) ? best : nullptr;
}

// N of "extColors.N.ext" or "extColors.N.color", in any case, where no entry has it.
std::optional<int> entryNumberOutOfRange(std::string_view name) {
    const std::string prefix = std::string(entryTableName) + ".";
    if (name.size() <= prefix.size() || !equalsIgnoringCase(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const size_t dot = name.find('.');
    const std::string_view digits = name.substr(0, dot);
    // Four digits at most keep std::stoi from overflowing. The missing dot must be ruled out
    // before the rest is taken, as npos + 1 wraps to 0.
    if (dot == std::string_view::npos || digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = name.substr(dot + 1);
    if (std::none_of(std::begin(entryRows), std::end(entryRows),
                     [&](const SettingRow& r) { return equalsIgnoringCase(r.name, rest); }))
        return std::nullopt;
    const int n = std::stoi(std::string(digits));
    // "extColors.31.ext" yields 31, and 0 is a result too, so callers must test whether there is a
    // value, not whether it is nonzero.
    if (n >= 1 && n <= extColorCount) return std::nullopt;
    return n;
}

}  // namespace

const std::vector<SettingField>& settingFields() {
    // Built on the first call and never changed afterwards, so the field pointers handed out stay
    // valid until the program ends.
    static const std::vector<SettingField> fields = buildFields();
    return fields;
}

const SettingField* findSettingField(std::string_view name) {
    const auto& fields = settingFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [name](const SettingField& f) { return equalsIgnoringCase(f.name, name); });
    return it == fields.end() ? nullptr : &*it;
}

std::string unknownSettingReport(std::string_view name) {
    const std::string unknown = "unknown setting " + quotedForReport(name);
    // Asked before closestField, which would find "extColors.31.ext" one deletion away from
    // "extColors.1.ext" and suggest the wrong entry.
    if (const std::optional<int> n = entryNumberOutOfRange(name))
        return unknown + ": " + std::string(entryTableName) + " has entries 1 to " + std::to_string(extColorCount) +
               ", not " + std::to_string(*n);
    if (const SettingField* f = closestField(name)) return unknown + "; did you mean " + f->name + "?";
    return unknown + "; doduv --help and man doduv list every name";
}

std::string entryName(int entry) { return std::string(entryTableName) + "." + std::to_string(entry); }

// For number, screenColor and extColor fields only; the caller checks the kind. The non-const
// forms give a reference, so assigning to it changes the record.
int16_t& numberOf(Settings& s, const SettingField& f) { return numberIn(s, f); }
int16_t numberOf(const Settings& s, const SettingField& f) { return numberIn(s, f); }
uint8_t& characterOf(Settings& s, const SettingField& f) { return characterIn(s, *f.row); }
uint8_t characterOf(const Settings& s, const SettingField& f) { return characterIn(s, *f.row); }
bool& flagOf(Settings& s, const SettingField& f) { return flagIn(s, *f.row); }
bool flagOf(const Settings& s, const SettingField& f) { return flagIn(s, *f.row); }

std::string allowedValues(const SettingField& f, ValueRange range) {
    // A break here leaves only this inner switch: flags and entry 1's text have no wider range and
    // get their wording from the switch below.
    if (range == ValueRange::anyFile) switch (f.kind()) {
            case SettingKind::number:
            case SettingKind::screenColor:
            case SettingKind::extColor: return "-32768 to 32767, or a colour's name";
            case SettingKind::character:
                return "any one character, or one byte in the quoted form as printed (\"\\x0D\")";
            case SettingKind::flag: break;
            case SettingKind::extText:
                if (f.entry == 1) break;
                return "the quoted form as printed, up to 5 bytes but CR and Ctrl-Z; as typed in the edit field; or "
                       "nothing, to free the entry";
        }
    switch (f.kind()) {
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
    switch (f.kind()) {
        case SettingKind::number:
        case SettingKind::flag: return {};
        case SettingKind::screenColor:
            if (isScreenColor(numberOf(s, f))) return {};
            return Refusal{"not a screen colour; allowed: 1 to 15"};
        case SettingKind::character:
            if (isChoice(*f.row, characterOf(s, f))) return {};
            return Refusal{"not a " + std::string(f.row->what) + allowed};
        case SettingKind::extText: {
            // A refusal is rebuilt with the allowed values appended; the reasons for both kinds of
            // colour already name theirs.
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

// Goes on past a refused value, so the list holds every problem in file order, and is empty when
// all values pass. One entry can appear twice, for its text and for its colour.
std::vector<DomainProblem> checkSettings(const Settings& s) {
    std::vector<DomainProblem> problems;
    for (const SettingField& f : settingFields())
        if (const Checked<> verdict = checkValue(s, f); !verdict)
            problems.push_back({f.line, f.name, printValue(s, f), verdict.reason()});
    return problems;
}

}  // namespace doduv
