// A new file under a temporary name, from the moment it exists until it is in its place or
// gone: made and recorded for the end steps with the ending signals held,
// written and synced, then renamed over its target, linked where nothing may be replaced,
// or kept under its own name; closed, removed and forgotten on every other way out.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace doduv {

// The copy of a save and the new file of a creation, beside their target; short, so a
// long target name still leaves room.
inline constexpr const char* temporaryName = ".doduv-XXXXXX";

class PendingFile {
   public:
    static constexpr mode_t privateMode = 0600;

    explicit PendingFile(FileLayer& fs) : fs_(fs) {}
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes a new file from pathTemplate (ending in XXXXXX), with mode as any new file is
    // given one (the umask, a default ACL). False with errno set when it cannot be made, or
    // (ENAMETOOLONG) when its path does not fit the record.
    bool create(std::string pathTemplate, mode_t mode = privateMode);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // False with errno set.
    bool write(std::string_view bytes);
    bool sync();
    int close();

    // Each ends the pending file whether it succeeds or not; false with errno set.
    bool renameOver(const std::string& target);
    // Fails with EEXIST, the pending file removed, when something named target exists.
    bool placeWithoutReplacing(const std::string& target);
    // The file stays under the name create gave it.
    void keep();
    // Closed and removed; nothing to do once the file is placed, kept or gone.
    void discard();

   private:
    // Ends the pending state with the signals held: place is the last step, and on its
    // failure the file is removed.
    template <typename Step>
    bool finish(Step place);

    FileLayer& fs_;
    std::string path_;
    int fd_ = -1;
    bool pending_ = false;  // made and recorded, neither placed nor removed
};

}  // namespace doduv
