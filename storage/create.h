// Creating the default settings file so that it appears whole or not at all, and never
// in place of a file that appeared meanwhile.
#pragma once

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// Writes and syncs a temporary file beside path, then links it into place. False, with
// nothing left behind, when something named path appeared meanwhile.
bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs);

}  // namespace doduv
