// Every setting of the record described once, a row each in VX.CFG's line order: its line,
// the name scripts give it, its kind (which picks the file's reading primitive, the printed
// form and the values the editors make), where the record holds it, and the editor row that
// changes it. The reader, the writer, the names, printing, --set, the domain check, the
// editors' row tables and the tests' records all walk these rows; the file's fixed lines
// (the version on line 1, the filler on lines 19-26) are the reader's and the writer's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings.h"

namespace doduv {

enum class SettingKind {
    number,       // any 16-bit number, kept as read
    screenColor,  // a colour 1 to 15
    character,    // one of the row's choices
    flag,         // yes or no, 1 or 0 in the file
    extText,      // an entry's extension, as the filename colours editor stores it
    extColor,     // an entry's colour: one of the picker's thirty, or 0 for a free entry
};

enum class Editor { none, defaults, colors, filenameColors };

inline constexpr size_t maxChoices = 5;

// Where an editor shows a setting.
struct EditorRow {
    Editor in = Editor::none;
    int16_t row = 0;  // defaults: the screen row, 9-17; colors: the item, 1-7 in the editor's order
    std::string_view label = {};
    // What a defaults row shows: a flag its yes text then its no text, a character one text
    // per choice. A row's texts have one width, so a shorter one overwrites a longer one.
    // (Pointers, not string_views: GCC 12 cannot value-initialise a string_view array
    // element in a constant expression.)
    std::array<const char*, maxChoices> texts = {};

    constexpr std::string_view text(size_t i) const { return texts[i] ? texts[i] : ""; }
};

struct SettingRow {
    int line;               // of VX.CFG; an entry row's for entry 1
    std::string_view name;  // an entry row's follows "extColors.N."
    SettingKind kind;
    // Where the record holds the value: number for the number and screenColor kinds,
    // character and flag for theirs. An entry row's value is its entry's ext or color.
    int16_t Settings::*number = nullptr;
    uint8_t Settings::*character = nullptr;
    bool Settings::*flag = nullptr;
    bool ninesAreYes = false;       // a flag that reads 9999 as yes too
    std::string_view choices = {};  // a character's values, in the order the editor steps them
    std::string_view allowed = {};  // a character's values in words, as --set names them
    std::string_view what = {};     // what a character's value is, in a refusal
    EditorRow editor = {};
};

// Lines 2-18.
// clang-format off
inline constexpr SettingRow settingRows[] = {
    {.line = 2, .name = "reservedColor", .kind = SettingKind::number, .number = &Settings::reservedColor},
    {.line = 3, .name = "pauseColor", .kind = SettingKind::screenColor, .number = &Settings::pauseColor,
     .editor = {Editor::colors, 7, "Pause Message"}},
    {.line = 4, .name = "borderColor", .kind = SettingKind::screenColor, .number = &Settings::borderColor,
     .editor = {Editor::colors, 1, "Border"}},
    {.line = 5, .name = "normalColor", .kind = SettingKind::screenColor, .number = &Settings::normalColor,
     .editor = {Editor::colors, 5, "Normal Text"}},
    {.line = 6, .name = "highlightColor", .kind = SettingKind::screenColor, .number = &Settings::highlightColor,
     .editor = {Editor::colors, 6, "Highlighted Text"}},
    {.line = 7, .name = "sizeColor", .kind = SettingKind::screenColor, .number = &Settings::sizeColor,
     .editor = {Editor::colors, 2, "File Size"}},
    {.line = 8, .name = "dateColor", .kind = SettingKind::screenColor, .number = &Settings::dateColor,
     .editor = {Editor::colors, 3, "File Date"}},
    {.line = 9, .name = "timeColor", .kind = SettingKind::screenColor, .number = &Settings::timeColor,
     .editor = {Editor::colors, 4, "File Time"}},
    {.line = 10, .name = "sortKey", .kind = SettingKind::character, .character = &Settings::sortKey,
     .choices = "NESDO", .allowed = "N (name), E (extension), S (size), D (date), O (no sorting)",
     .what = "sort key",
     .editor = {Editor::defaults, 13, "Sort Files By",
                {"File Name     ", "File Extension", "File Size     ", "File Date     ", "No Sorting    "}}},
    {.line = 11, .name = "dirFormat", .kind = SettingKind::character, .character = &Settings::dirFormat,
     .choices = "1236", .allowed = "1, 2, 3 or 6 (columns)", .what = "directory format",
     .editor = {Editor::defaults, 17, "Directory Format",
                {"One Column   ", "Two Columns  ", "Three Columns", "Six Columns  "}}},
    {.line = 12, .name = "screenPausing", .kind = SettingKind::flag, .flag = &Settings::screenPausing,
     .editor = {Editor::defaults, 15, "Screen Pausing", {"YES", "NO "}}},
    {.line = 13, .name = "screenClearing", .kind = SettingKind::flag, .flag = &Settings::screenClearing,
     .editor = {Editor::defaults, 16, "Screen Clearing", {"YES", "NO "}}},
    {.line = 14, .name = "separateDirs", .kind = SettingKind::flag, .flag = &Settings::separateDirs,
     .editor = {Editor::defaults, 11, "Directories Are", {"Separate", "Mixed   "}}},
    {.line = 15, .name = "sortDescending", .kind = SettingKind::flag, .flag = &Settings::sortDescending,
     .editor = {Editor::defaults, 14, "Sort Order", {"Descending", "Ascending "}}},
    {.line = 16, .name = "showHidden", .kind = SettingKind::flag, .flag = &Settings::showHidden,
     .editor = {Editor::defaults, 12, "Show Hidden Files", {"YES", "NO "}}},
    {.line = 17, .name = "directWrites", .kind = SettingKind::flag, .flag = &Settings::directWrites,
     .ninesAreYes = true, .editor = {Editor::defaults, 9, "Direct Screen Writes", {"YES", "NO "}}},
    {.line = 18, .name = "snowChecking", .kind = SettingKind::flag, .flag = &Settings::snowChecking,
     .editor = {Editor::defaults, 10, "Snow Checking", {"YES", "NO "}}},
};

// Lines 27-86: each entry of extColors in two lines, its text then its colour.
inline constexpr std::string_view entryTableName = "extColors";
inline constexpr SettingRow entryRows[] = {
    {.line = 27, .name = "ext", .kind = SettingKind::extText, .editor = {Editor::filenameColors}},
    {.line = 28, .name = "color", .kind = SettingKind::extColor, .editor = {Editor::filenameColors}},
};
// clang-format on

inline constexpr int fillerLineCount = 8;  // 19-26, between the two tables
inline constexpr int configLineCount = 86;
inline constexpr int ninesYes = 9999;

constexpr int entryLine(const SettingRow& r, int entry) { return r.line + int(std::size(entryRows)) * (entry - 1); }

// The value a row of the first table names in a record, Settings or const Settings. An
// entry row's value is s.entry(n).ext or .color.
template <typename S>
constexpr auto& numberIn(S& s, const SettingRow& r) {
    return s.*r.number;
}
template <typename S>
constexpr auto& characterIn(S& s, const SettingRow& r) {
    return s.*r.character;
}
template <typename S>
constexpr auto& flagIn(S& s, const SettingRow& r) {
    return s.*r.flag;
}

constexpr bool isChoice(const SettingRow& r, uint8_t c) { return r.choices.find(char(c)) != std::string_view::npos; }

// What the reader relies on: the rows in line order, lines 1 to 86 each read once.
namespace table_checks {

constexpr bool linesFollowOneAnother() {
    int line = 2;
    for (const SettingRow& r : settingRows)
        if (r.line != line++) return false;
    line += fillerLineCount;
    for (const SettingRow& r : entryRows)
        if (r.line != line++) return false;
    return entryLine(entryRows[std::size(entryRows) - 1], extColorCount) == configLineCount;
}

// Each row holds its value where its kind says, and the defaults row's texts fit it.
constexpr bool rowFitsItsKind(const SettingRow& r) {
    const bool number = r.number != nullptr, character = r.character != nullptr, flag = r.flag != nullptr;
    size_t texts = 0;
    for (; texts < maxChoices && !r.editor.text(texts).empty(); ++texts)
        if (r.editor.text(texts).size() != r.editor.text(0).size()) return false;
    switch (r.kind) {
        case SettingKind::number:
        case SettingKind::screenColor: return number && !character && !flag && texts == 0;
        case SettingKind::character:
            return !number && character && !flag && r.choices.size() <= maxChoices &&
                   (r.editor.in != Editor::defaults || texts == r.choices.size());
        case SettingKind::flag: return !number && !character && flag && (r.editor.in != Editor::defaults || texts == 2);
        case SettingKind::extText:
        case SettingKind::extColor: return !number && !character && !flag && texts == 0;
    }
    return false;
}

constexpr bool rowsFitTheirKinds() {
    for (const SettingRow& r : settingRows)
        if (!rowFitsItsKind(r) || r.kind == SettingKind::extText || r.kind == SettingKind::extColor) return false;
    for (const SettingRow& r : entryRows)
        if (!rowFitsItsKind(r) || (r.kind != SettingKind::extText && r.kind != SettingKind::extColor)) return false;
    return true;
}

static_assert(linesFollowOneAnother());
static_assert(rowsFitTheirKinds());

}  // namespace table_checks

}  // namespace doduv
