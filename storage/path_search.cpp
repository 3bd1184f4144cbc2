// Environment and path search. Directories, devices and dangling links are passed
// over: only something that reads as a regular file is a settings file.
#include "storage/path_search.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace doduv {

std::string envValue(const char* name) {
    const char* value = getenv(name);
    return value ? std::string(value) : std::string();
}

std::string directoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

std::string joinDos(std::string_view dir, std::string_view fileName) {
    std::string path(dir);
    // "A:" names the current directory of drive A, so it takes no separator.
    if (path.empty() || (path.back() != ':' && path.back() != '\\')) path += '\\';
    return path + std::string(fileName);
}

std::string joinHost(std::string_view dir, std::string_view fileName) {
    // An empty piece is the current directory, as POSIX shells read PATH.
    if (dir.empty()) return std::string(fileName);
    std::string path(dir);
    if (path.back() != '/') path += '/';
    return path + std::string(fileName);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> pathCandidates(std::string_view fileName, std::string_view list, PathStyle style) {
    std::vector<std::string> out{std::string(fileName)};
    if (list.empty()) return out;
    const char separator = style == PathStyle::dos ? ';' : ':';
    for (size_t start = 0;;) {
        const size_t end = list.find(separator, start);
        const bool last = end == std::string_view::npos;
        const std::string_view piece = list.substr(start, last ? std::string_view::npos : end - start);
        // A DOS list's trailing ';' adds no piece; a host list's trailing ':' is the current directory.
        if (!(last && piece.empty() && style == PathStyle::dos))
            out.push_back(style == PathStyle::dos ? joinDos(piece, fileName) : joinHost(piece, fileName));
        if (last) break;
        start = end + 1;
    }
    return out;
}

std::string findOnPath(std::string_view fileName, std::string_view list, PathStyle style) {
    for (const std::string& candidate : pathCandidates(fileName, list, style))
        if (isRegularFile(candidate)) return candidate;
    return {};
}

}  // namespace doduv
