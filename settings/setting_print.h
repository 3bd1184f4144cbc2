// The record printed for scripts: NAME=VALUE lines, and the same as one JSON object.
//
// Printed values: numbers in decimal as stored; flags yes or no; texts always in double
// quotes, printable ASCII as itself but \" and \\, every other byte \xHH, and so are the
// blanks that begin or end a text; a character setting as its character, quoted like a
// text when it is not printable ASCII, a blank, a quote or a backslash. All of it is ASCII,
// a line holds no blank but inside a text, and --set reads a text back to the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "settings/setting_fields.h"
#include "settings/settings.h"

namespace doduv {

// The quoted form of a text as printed: "EXE\x20\x20", "\x82\\".
std::string quoteText(std::string_view bytes);

std::string printValue(const Settings& s, const SettingField& f);
// NAME=VALUE, one line each, each ended by '\n'.
std::string printSettings(const Settings& s);
// The same content as one JSON object: numbers, booleans, one-character strings for the
// character settings, and "extColors" an array of 30 {"ext", "color"} objects. A text's bytes
// become characters one for one: each its code page 437 character, but 0-31 and 127 the
// character of that number.
std::string settingsJson(const Settings& s);

// What a set changed, in file order: "NAME: OLD -> NEW" lines in print's forms (a printed
// value never holds " -> "), and the same as one JSON object, {"changed": ..., "changes":
// [{"name", "old", "new"}]}, values as settingsJson gives them. changed says whether the
// file is (or would be) written, which a rewrite of its line ends alone does too.
std::string diffLines(const Settings& old, const Settings& now);
std::string diffJson(const Settings& old, const Settings& now, bool changed);

}  // namespace doduv
