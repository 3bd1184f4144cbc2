// Settings set from NAME=VALUE pairs as a user types them on a command line: each value
// read by its setting's kind, and refused, with the values allowed, when no editor could
// have made it.
#pragma once

#include <string>
#include <vector>

#include "settings/checked.h"
#include "settings/setting_fields.h"
#include "settings/settings.h"

namespace doduv {

// Applies the pairs together, in order, and says whether the record changed; on any
// refusal (one line) the record is left as it was. Names in any case. Values as a user
// types them: colours as numbers or palette names in any case (blink-NAME for extension
// colours), flags yes/no, on/off, true/false, 1/0, an extension as typed in the edit field
// (UTF-8, up to 3 characters, blanks after them ignored up to 5) or, when the value starts
// and ends with a double quote, the quoted form exactly as printed. An entry must end with
// a text and a colour or with neither; an empty text frees it.
// With anyFile: every 16-bit number for any number or colour, a character setting's one
// byte exactly as given (quoted or not), a quoted extension of up to 5 bytes but CR and
// Ctrl-Z, and entries as they come. Either way, a value the file would not give back as
// set is refused.
Checked<bool> setSettings(Settings& s, const std::vector<std::string>& pairs, ValueRange range = ValueRange::editors);

}  // namespace doduv
