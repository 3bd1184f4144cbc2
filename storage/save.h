// Saving over the settings file, and only over the file that was read, still holding
// the bytes that were read: by a synced copy renamed over it where the copy keeps its
// owner, group, mode and links, else by rewriting the file itself in place. A save that
// cannot land puts the user's version in a rescue copy and stops with a report naming it.
#pragma once

#include <string>
#include <string_view>

#include "storage/file_as_read.h"
#include "storage/file_layer.h"

namespace doduv {

// The exit code when the file changed since it was read. No errno has this number on
// Linux, so it cannot be mistaken for a failure of the file system.
constexpr int fileChangedSinceRead = 41;

void saveFile(const std::string& path, const FileAsRead& asRead, std::string_view bytes, FileLayer& fs);

}  // namespace doduv
