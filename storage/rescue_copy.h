// Where the user's version goes when it cannot reach the file: a new file,
// NAME.unsaved-XXXXXX, that clashes with nothing, beside the target if its directory
// takes one, else in $TMPDIR (or /tmp when that is not set); NAME is cut short where the
// whole would pass the directory's limit on a name. A save that cannot land writes one
// at once; a run that ends without saving (a terminal too small or gone, an internal
// error, memory run out, an ending signal) writes the version held for it below.
#pragma once

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// The path of the copy, written whole and synced, or empty when no place took it. It
// stands for the version held for the way out too, which is dropped.
std::string writeRescueCopy(const std::string& besideDir, const std::string& fileName, std::string_view bytes,
                            FileLayer& fs);

// ---- the version held for a way out that cannot save ----
// Everything is made ready in fixed storage beforehand, so that a signal's handler can
// write the copy with open, write and close alone.

// The two places for the file at path, named and escaped for the report now; nothing held.
void prepareUnsavedCopy(const std::string& path);
// The version a way out must keep from now on: cheap, no allocation, the old one stays
// whole for a handler until the new one is.
void holdUnsavedVersion(std::string_view bytes);
// Nothing to keep: the file has it, or the user chose.
void dropUnsavedVersion();
// Async-signal-safe. Writes the version held, once, to a new copy (O_CREAT | O_EXCL,
// mode 0600, a name of its own making), synced when asked, and gives the clause its
// report adds: "; your changes are in PATH", or "; no copy of your changes could be
// written either"; the same clause on every later call, and "" when nothing was held.
const char* writeUnsavedCopy(bool sync) noexcept;

}  // namespace doduv
