// VX.CFG: finding it, reading its 86 lines into a settings record, creating the
// default file when there is none, and writing a record back.
#pragma once

#include <string>

#include "settings/file_layer.h"
#include "settings/settings.h"

namespace doduv {

inline constexpr const char* configFileName = "VX.CFG";

// What a load found. When no VX.CFG was found anywhere, the default file has just been
// made in the current directory (created) and read back; the caller tells the user.
struct LoadedConfig {
    std::string path;  // as found: the bare name in the current directory, else PATH's directory joined
    Settings settings;
    bool created = false;
};

// Every failure stops the program with its error code; files lets a test fail any call.
LoadedConfig loadConfig(FileLayer& files = systemFiles());
void saveConfig(const std::string& path, const Settings& settings, FileLayer& files = systemFiles());

}  // namespace doduv
