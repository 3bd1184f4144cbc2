// What the fuzz targets share: stopping on a broken invariant, and the scratch
// directory a target works in (made current once, emptied before every input).
#pragma once

#include <string>
#include <string_view>

namespace doduv::fuzz {

inline constexpr const char* configName = "VX.CFG";

// Prints the broken invariant and aborts, which libFuzzer reports as a finding.
void require(bool ok, const char* what);

void enterScratchDirectory(const char* prefix);
void clearScratchDirectory();
// Nothing but VX.CFG may be left after a run: a leftover is an unfinished save.
void requireOnlyConfigLeft();

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

}  // namespace doduv::fuzz
