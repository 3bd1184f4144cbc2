// Saving over the settings file, and only over the file that was read, still holding
// the bytes that were read: by a synced copy renamed over it where the copy keeps its
// owner, group, mode, attributes, ACL and links, else by rewriting the file itself in
// place, with the file locked against other writers from the look at it to the end. A
// save that cannot land puts the user's version in a rescue copy and stops with a report
// naming it.
#pragma once

#include <string>
#include <string_view>

#include "ending/exit_codes.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"
#include "storage/write_lock.h"

namespace doduv {

// held: the caller's lock, already on the file (--set's), or none. waitingBegan: called
// when the save finds the file locked and begins to wait. Returns what a save made in
// place could not put back of what the file had (its mode, its file capabilities), as a
// line for the user ("PATH: saved in place, but ..."), or empty.
std::string saveFile(const std::string& path, const FileAsRead& asRead, std::string_view bytes, FileLayer& fs,
                     WriteLock* held = nullptr, const LockWaitBegan& waitingBegan = {});

}  // namespace doduv
