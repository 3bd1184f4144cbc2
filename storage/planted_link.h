// Links another user planted: the kernel's protected_symlinks rule, applied by the
// program itself, since that switch is off on some machines and in some containers.
// A link in a sticky, world-writable directory is followed only when it belongs to the
// user or to the directory's owner.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "storage/file_layer.h"

namespace doduv {

struct PlantedLink {
    std::string link;       // as the walk reached it, links before it followed
    std::string directory;  // the sticky, world-writable directory it is in; empty: the current one
    uid_t owner = 0;
    // "will not follow LINK: a link of another user (uid N) in the sticky, world-writable directory DIR"
    std::string report() const;
};

// Walks path one name at a time, as opening it would, following every link on the way
// (directories and the file itself alike) and checking each one. The first link the rule
// refuses, or none. A step that cannot be looked at ends the walk without a finding: the
// open that follows meets the same refusal and reports it.
std::optional<PlantedLink> plantedLinkOn(const std::string& path, FileLayer& fs);

}  // namespace doduv
