// Every setting of the record by the name scripts give it, in the order of VX.CFG's lines:
// the rows of setting_table, each entry row once per entry; and the check of a record
// against the values the editors give. Printing is setting_print, reading typed values
// setting_parse. No files and no terminal here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/checked.h"
#include "settings/setting_table.h"
#include "settings/settings.h"

namespace doduv {

// Which values a set takes: those the editors make, or every one a file can hold (each
// value --print shows for any file the reader takes), so that a whole file can be copied.
enum class ValueRange { editors, anyFile };

struct SettingField {
    std::string name;
    int line;  // of VX.CFG
    const SettingRow* row;
    int entry = 0;  // 1-30 for an entry row's
    SettingKind kind() const { return row->kind; }
};

// The 77 settings, in file order.
const std::vector<SettingField>& settingFields();
// The field of that name, its letters in any case ("bordercolor", "EXTCOLORS.2.EXT").
const SettingField* findSettingField(std::string_view name);
// "unknown setting ...", with the one name most like it where one is near ("did you mean
// borderColor?"); the whole list is --help's and the man page's.
std::string unknownSettingReport(std::string_view name);
// "extColors.N", the prefix of entry N's two names.
std::string entryName(int entry);

// Where the field's value lives: numbers for the number, colour and entry colour kinds,
// characters for the character kind, flags for the yes/no settings.
int16_t& numberOf(Settings& s, const SettingField& f);
int16_t numberOf(const Settings& s, const SettingField& f);
uint8_t& characterOf(Settings& s, const SettingField& f);
uint8_t characterOf(const Settings& s, const SettingField& f);
bool& flagOf(Settings& s, const SettingField& f);
bool flagOf(const Settings& s, const SettingField& f);

// The values --set takes for the field, in words: "1, 2, 3 or 6 (columns)"; with anyFile,
// those --set --force takes.
std::string allowedValues(const SettingField& f, ValueRange range = ValueRange::editors);

// Whether the field's value is one the editors could have given it, and why not.
Checked<> checkValue(const Settings& s, const SettingField& f);

struct DomainProblem {
    int line;
    std::string name, value;     // value as print shows it
    std::string reason;          // what the editor would hold instead
    std::string report() const;  // "line 4: borderColor=0: ..."
};

// Every value the editors could not have produced, in file order.
std::vector<DomainProblem> checkSettings(const Settings& s);

}  // namespace doduv
