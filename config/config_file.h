// VX.CFG: finding it, reading its 86 lines into a settings record, creating the
// default file when there is none, and writing a record back.
#pragma once

#include <string>

#include "ending/exit_codes.h"
#include "settings/config_reader.h"
#include "settings/settings.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"
#include "storage/save.h"
#include "storage/write_lock.h"

namespace doduv {

inline constexpr const char* configFileName = "VX.CFG";

// What a load found. When no VX.CFG was found anywhere, the default file has just been
// made in the current directory (created) and read back; the caller tells the user.
struct LoadedConfig {
    std::string path;  // as found: the bare name in the current directory, else PATH's directory joined
    Settings settings;
    bool created = false;
    FileAsRead asRead;  // what the save must find still there
    LineEnd lineEnd = LineEnd::crLf;
};

// Every failure stops the program with its error code; files lets a test fail any call.
// With lock, the file is locked against other writers before it is read, until the lock
// is released, where the lock can be had (WriteLock::take).
LoadedConfig loadConfig(FileLayer& files = systemFiles(), WriteLock* lock = nullptr);
// Exactly the file at path, never searched for and never created.
LoadedConfig loadConfigAt(const std::string& path, FileLayer& files = systemFiles(), WriteLock* lock = nullptr);
// The file loadConfig would read, or empty when the search finds none.
std::string findConfig();
// Stops the program with configMissing unless path names something that exists.
void requireExisting(const std::string& path);
// Stops the program with configMissing, saying that the search found no VX.CFG.
[[noreturn]] void failNoConfigFound();
// Writes over the file at path only while it is the one asRead describes; a save that
// cannot land leaves the user's version in a rescue copy (fileChangedSinceRead, or the errno).
// held: the lock a load took, or none; waitingBegan: as for saveFile. Returns the line to
// tell the user of what a save in place could not put back (saveFile), or empty.
std::string saveConfig(const std::string& path, const FileAsRead& asRead, const Settings& settings,
                       FileLayer& files = systemFiles(), WriteLock* held = nullptr,
                       const LockWaitBegan& waitingBegan = {});

}  // namespace doduv
