#include "storage/extended_attributes.h"

#include <errno.h>

#include <utility>
#include <vector>

namespace doduv {

namespace {

// What holds no attributes answers with one of these.
bool keepsNone(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

// One call's answer into a buffer of the size a first call with none reports; asked again
// when the value grew in between (ERANGE).
template <typename Call>
bool readSized(Call call, std::string& out) {
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        std::vector<char> buf(size_t(size) + 1);
        const ssize_t n = call(buf.data(), buf.size());
        if (n >= 0) {
            out.assign(buf.data(), size_t(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

}  // namespace

bool readExtendedAttributes(FileLayer& fs, int fd, ExtendedAttributes& out) {
    out.clear();
    std::string names;
    if (!readSized([&](char* buf, size_t size) { return fs.flistxattr(fd, buf, size); }, names))
        return keepsNone(errno);
    for (size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        std::string value;
        if (!readSized([&](char* buf, size_t size) { return fs.fgetxattr(fd, name.c_str(), buf, size); }, value)) {
            if (errno == ENODATA) continue;  // removed since the listing
            return false;
        }
        out[name] = value;
    }
    return true;
}

bool readAttribute(FileLayer& fs, int fd, const char* name, std::optional<std::string>& out) {
    std::string value;
    out.reset();
    if (readSized([&](char* buf, size_t size) { return fs.fgetxattr(fd, name, buf, size); }, value)) {
        out = std::move(value);
        return true;
    }
    return errno == ENODATA || keepsNone(errno);
}

bool giveExtendedAttributes(FileLayer& fs, int fd, const ExtendedAttributes& wanted) {
    ExtendedAttributes has;
    if (!readExtendedAttributes(fs, fd, has)) return false;
    // An ACL the directory's default gave the new file, say, that the file itself has not.
    for (const auto& [name, value] : has)
        if (!wanted.contains(name) && fs.fremovexattr(fd, name.c_str()) < 0 && errno != ENODATA) return false;
    for (const auto& [name, value] : wanted) {
        const auto same = has.find(name);
        if (same != has.end() && same->second == value) continue;
        if (fs.fsetxattr(fd, name.c_str(), value.data(), value.size()) < 0) return false;
    }
    return true;
}

}  // namespace doduv
