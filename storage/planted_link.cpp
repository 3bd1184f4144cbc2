// The walk keeps the directory reached so far with every link in it already followed,
// so that each link is judged by the directory it really sits in. Checking before the
// open is enough: in a sticky directory only a name's owner (or the directory's) can
// swap it, and those are the owners whose links the rule follows anyway.
#include "storage/planted_link.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace doduv {

namespace {

constexpr int maxLinkHops = 40;  // as the kernel's lookup, beyond which it gives ELOOP

// The names of path, in order; empty names and "." add nothing.
std::deque<std::string> namesOf(std::string_view path) {
    std::deque<std::string> names;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

bool shared(const struct stat& dir) { return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH); }

bool refusedByTheRule(const struct stat& link, const struct stat& dir) {
    return shared(dir) && link.st_uid != geteuid() && link.st_uid != dir.st_uid;
}

}  // namespace

std::string PlantedLink::report() const {
    const std::string where = directory.empty() ? "the current directory, which is sticky and world-writable"
                                                : "the sticky, world-writable directory " + directory;
    if (hardLinks > 0)
        return "will not open " + link + ": a file with " + std::to_string(hardLinks) + " hard links in " + where +
               ", where any user may have made one";
    return "will not follow " + link + ": a link of another user (uid " + std::to_string(owner) + ") in " + where;
}

std::optional<PlantedLink> plantedLinkOn(const std::string& path, FileLayer& fs) {
    std::deque<std::string> pending = namesOf(path);
    // "" is the current directory; "/" the root. Never collapsed: ".." after a real
    // directory is its parent, as the kernel takes it.
    std::string reached = !path.empty() && path[0] == '/' ? "/" : "";
    for (int hops = 0; !pending.empty();) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const std::string next = reached.empty() ? name : reached.back() == '/' ? reached + name : reached + "/" + name;
        struct stat st {};
        if (fs.lstat(next.c_str(), &st) < 0) return std::nullopt;
        const bool linked = S_ISREG(st.st_mode) && st.st_nlink > 1;
        if (!S_ISLNK(st.st_mode) && !linked) {
            reached = next;
            continue;
        }
        struct stat dir {};
        if (fs.lstat(reached.empty() ? "." : reached.c_str(), &dir) < 0) return std::nullopt;
        if (linked) {
            if (shared(dir)) return PlantedLink{next, reached, st.st_uid, st.st_nlink};
            reached = next;
            continue;
        }
        if (++hops > maxLinkHops) return std::nullopt;
        if (refusedByTheRule(st, dir)) return PlantedLink{next, reached, st.st_uid};
        char target[PATH_MAX];
        const ssize_t n = fs.readlink(next.c_str(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target) return std::nullopt;
        const std::string_view to(target, size_t(n));
        if (to[0] == '/') reached = "/";
        std::deque<std::string> names = namesOf(to);
        pending.insert(pending.begin(), names.begin(), names.end());
    }
    return std::nullopt;
}

}  // namespace doduv
