// The one file a save, a creation or a rescue copy has made but not yet finished, kept
// where the end steps can remove it: a run killed part-way leaves no half file. PendingFile
// records and forgets it, with the ending signals held; the end steps only remove it.
#pragma once

#include <string>

namespace doduv {

// Async-signal-safe: only unlink(2), and only when a file is recorded.
void removeUnfinishedFile() noexcept;

// Both to be called with the ending signals held (EndingSignalsHeld). recordUnfinishedFile is false when the path does
// not fit.
bool recordUnfinishedFile(const std::string& path);
void forgetUnfinishedFile();

}  // namespace doduv
