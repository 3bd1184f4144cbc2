// Reading the settings file, bounded and without blocking, and creating the default
// file so that it appears whole or not at all. Every failure stops the program with errno.
#pragma once

#include <string>
#include <string_view>

#include "settings/file_as_read.h"
#include "settings/file_layer.h"
#include "settings/settings.h"

namespace doduv {

struct ConfigRead {
    Settings settings;
    FileAsRead asRead;
};

// Refuses, with EINVAL, anything that is not a regular file once opened: a FIFO or a
// device swapped in after the search would otherwise block or never end.
ConfigRead readConfigFile(const std::string& path, FileLayer& fs);

// Writes and syncs a temporary file beside path, then links it into place. False, with
// nothing left behind, when something named path appeared meanwhile.
bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs);

}  // namespace doduv
