// Every setting of the record by a stable name, in the order of VX.CFG's lines: printed as
// NAME=VALUE lines or one JSON object, set from NAME=VALUE pairs as a user types them,
// and checked against what the editors can produce. No files and no terminal here.
//
// Printed values: numbers in decimal as stored; flags yes or no; texts always in double
// quotes, printable ASCII as itself but \" and \\, every other byte \xHH, and so are the
// blanks that begin or end a text; sortKey and dirFormat as their character, quoted like a
// text when it is not printable ASCII, a blank, a quote or a backslash. All of it is ASCII,
// a line holds no blank but inside a text, and set reads a text back to the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace doduv {

enum class SettingKind {
    reservedNumber,  // any 16-bit number
    screenColor,
    sortKey,
    dirFormat,
    flag,
    extText,
    extColor,
};

struct SettingField {
    std::string name;
    int line;  // of VX.CFG
    SettingKind kind;
    int entry = 0;  // 1-30 for extText and extColor
};

// The 77 settings, in file order.
const std::vector<SettingField>& settingFields();
const SettingField* findSettingField(std::string_view name);
// "unknown setting ...", naming every allowed name.
std::string unknownSettingReport(std::string_view name);

// The quoted form of a text as printed: "EXE\x20\x20", "\x82\\". In a report, which
// shows a value as typed, the blanks at its ends may stay blanks.
enum class EndBlanks { escaped, kept };
std::string quoteText(std::string_view bytes, EndBlanks ends = EndBlanks::escaped);

std::string printValue(const Settings& s, const SettingField& f);
// NAME=VALUE, one line each, each ended by '\n'.
std::string printSettings(const Settings& s);
// The same content as one JSON object: numbers, booleans, one-character strings for sortKey
// and dirFormat, and "extColors" an array of 30 {"ext", "color"} objects. A text's bytes
// become characters one for one: each its code page 437 character, but 0-31 and 127 the
// character of that number.
std::string settingsJson(const Settings& s);

struct SetOutcome {
    std::string error;  // one line; empty when the pairs were applied
    bool changed = false;
};

// Applies NAME=VALUE pairs together, in order: on any error the record is left as it was.
// Values as a user types them: colours as numbers or palette names in any case (blink-NAME
// for extension colours), flags yes/no, on/off, true/false, 1/0, an extension as typed in the
// edit field (UTF-8, up to 3 characters, blanks after them ignored up to 5) or, when the value
// starts and ends with a double quote, the quoted form exactly as printed. An entry must end
// with a text and a colour or with neither; an empty text frees it.
SetOutcome setSettings(Settings& s, const std::vector<std::string>& pairs);

struct DomainProblem {
    int line;
    std::string name, value;     // value as print shows it
    std::string reason;          // what the editor would hold instead
    std::string report() const;  // "line 4: borderColor=0: ..."
};

// Every value the editors could not have produced, in file order.
std::vector<DomainProblem> checkSettings(const Settings& s);

}  // namespace doduv
