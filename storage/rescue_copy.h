// Where the user's version goes when a save cannot put it in place: a new file,
// NAME.unsaved-XXXXXX, that clashes with nothing, beside the target if its directory
// takes one, else in $TMPDIR (or /tmp when that is not set); NAME is cut short where the
// whole would pass the directory's limit on a name.
#pragma once

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// The path of the copy, written whole and synced, or empty when no place took it.
std::string writeRescueCopy(const std::string& besideDir, const std::string& fileName, std::string_view bytes,
                            FileLayer& fs);

}  // namespace doduv
