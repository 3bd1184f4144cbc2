// Links another user planted, refused by the program itself, since the kernel's switches
// for them are off on some machines and in some containers. In a sticky, world-writable
// directory:
// - a symbolic link is followed only when it belongs to the user or to the directory's
//   owner (the kernel's protected_symlinks rule);
// - a regular file with more than one link is not opened at all. Such a name may be a
//   hard link another user made: to any file whose path they can reach when
//   fs.protected_hardlinks is off, to one they own or may read and write when it is on;
//   and unlike a symbolic link, a hard link has no owner of its own to tell who made it.
//   Its owner proves nothing: a link to root's own private file in root's /tmp is owned
//   by root. (protected_regular, the kernel's rule for files of others there, guards
//   creating opens only; a file of one link is its owner's own.)
// Every step of the path counts, the file itself and each link on the way.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "storage/file_layer.h"

namespace doduv {

struct PlantedLink {
    std::string link;       // as the walk reached it, links before it followed
    std::string directory;  // the sticky, world-writable directory it is in; empty: the current one
    uid_t owner = 0;
    nlink_t hardLinks = 0;  // a regular file's count of links; 0 for a symbolic link
    // "will not follow LINK: a link of another user (uid N) in the sticky, world-writable directory DIR",
    // "will not open FILE: a file with N hard links in the sticky, world-writable directory DIR, ..."
    std::string report() const;
};

// Walks path one name at a time, as opening it would, following every link on the way
// (directories and the file itself alike) and checking each one. The first link the rules
// refuse, or none. A step that cannot be looked at ends the walk without a finding: the
// open that follows meets the same refusal and reports it.
std::optional<PlantedLink> plantedLinkOn(const std::string& path, FileLayer& fs);

}  // namespace doduv
