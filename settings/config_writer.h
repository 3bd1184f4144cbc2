// The written form of VX.CFG: 86 lines, each ended by CR LF, numbers in decimal
// as 16-bit signed values, texts and characters as the bytes held.
#pragma once

#include <string>

#include "settings/settings.h"

namespace doduv {

inline constexpr const char* configVersion = "v1.05";

// The exact bytes saveConfig writes for the record.
std::string formatConfig(const Settings& s);

// The default file: the new-file values, with an empty line where entry 1's text goes (271 bytes).
std::string newFileConfig();

}  // namespace doduv
