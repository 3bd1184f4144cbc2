// A file's extended attributes, its POSIX ACL among them (system.posix_acl_access),
// read from one file and given exactly to another: the save's copy must carry all of
// them, or it does not stand in for the file.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "storage/file_layer.h"

namespace doduv {

// Name to value; the names the process may see (trusted.* only with privilege).
using ExtendedAttributes = std::map<std::string, std::string>;

// False with errno set; a file system that keeps none gives none.
bool readExtendedAttributes(FileLayer& fs, int fd, ExtendedAttributes& out);
// Makes fd's attributes exactly these: removes those it has beyond them, sets those that
// differ. False with errno set when one cannot be removed or set.
bool giveExtendedAttributes(FileLayer& fs, int fd, const ExtendedAttributes& wanted);
// One attribute's value, or none where the file has none or its file system keeps none.
// False with errno set when it cannot be read.
bool readAttribute(FileLayer& fs, int fd, const char* name, std::optional<std::string>& out);

// The file capabilities, which every write of the file removes, whoever writes it.
inline constexpr const char* capabilityAttribute = "security.capability";

}  // namespace doduv
