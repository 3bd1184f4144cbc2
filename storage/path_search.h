// Paths and where they come from: environment values, the directory part of a path,
// and the search for a file along a list of directories, in the host's path style
// (':' and '/') or in the DOS style (';' and '\') the lister's own search uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doduv {

enum class PathStyle { host, dos };

// The variable's text, or empty when it is not set.
std::string envValue(const char* name);

// The directory part of a path, empty or ending in '/'.
std::string directoryPart(const std::string& path);

// The names tried, in order: fileName itself, then fileName in each directory of list.
std::vector<std::string> pathCandidates(std::string_view fileName, std::string_view list, PathStyle style);

// The first candidate that is a regular file or a link to one, as built; else empty.
std::string findOnPath(std::string_view fileName, std::string_view list, PathStyle style = PathStyle::host);

}  // namespace doduv
