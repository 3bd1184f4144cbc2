// Whole-file reading and the two careful ways of writing the settings file: a new
// file that never replaces one appearing meanwhile, and a replacement that leaves
// either the old bytes or the new ones. Every failure stops the program with errno.
#pragma once

#include <string>
#include <string_view>

#include "settings/file_layer.h"

namespace doduv {

std::string readWholeFile(const std::string& path, FileLayer& fs);

// False, with nothing written, when something named path already exists.
bool createNewFile(const std::string& path, std::string_view bytes, FileLayer& fs);

// Writes a copy beside the file (a link's target) and renames it over the file.
// Where the directory takes no new file but the file is writable, rewrites it in place.
void replaceFile(const std::string& path, std::string_view bytes, FileLayer& fs);

}  // namespace doduv
