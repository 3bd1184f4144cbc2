// Reading the settings file, bounded and without blocking. Every failure stops the
// program with errno.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"

namespace doduv {

struct ConfigRead {
    Settings settings;
    FileAsRead asRead;
};

// Refuses, with EINVAL, anything that is not a regular file once opened: a FIFO or a
// device swapped in after the search would otherwise block or never end.
ConfigRead readConfigFile(const std::string& path, FileLayer& fs);

}  // namespace doduv
