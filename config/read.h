// Reading the settings file, bounded and without blocking. Every failure stops the
// program with errno.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/config_reader.h"
#include "settings/settings.h"
#include "storage/file_as_read.h"
#include "storage/file_layer.h"

namespace doduv {

// Reading looks at no byte beyond this: 86 real lines take a few hundred bytes.
inline constexpr uint64_t readLimit = 1 << 20;

struct ConfigRead {
    Settings settings;
    FileAsRead asRead;
    LineEnd lineEnd = LineEnd::crLf;
};

// Refuses, with EACCES, a file reached through a link another user planted in a sticky,
// world-writable directory; with EINVAL, anything that is not a regular file once opened
// (a FIFO or a device swapped in after the search would otherwise block or never end);
// and with EFBIG, a file whose first readLimit bytes hold neither the end of line 86 nor
// the end of the file.
// A file with no CR within those bytes and at least one LF is read by its LFs; one read
// by its CRs that passes over a lone LF is mixed (parseConfig).
// The read waits for a rewrite in place to end (lockWaitSeconds at most: lockTimedOut).
ConfigRead readConfigFile(const std::string& path, FileLayer& fs);
// The same through a descriptor of the file the caller opened and checked already (the
// writers' lock's), which stays open: no second descriptor is needed.
ConfigRead readLockedConfig(int fd, const std::string& path, FileLayer& fs);

}  // namespace doduv
