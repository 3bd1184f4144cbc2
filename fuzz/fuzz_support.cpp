// The scratch directory lives under TMPDIR (or /dev/shm, else /tmp), one per
// process, so parallel fuzzing jobs never share a VX.CFG.
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace doduv::fuzz {

namespace fs = std::filesystem;

namespace {
// Empty until enterScratchDirectory has made the directory; clearing and the leftover check
// iterate over this path, so that call comes first.
fs::path scratch;

void removeScratch() {
    // Runs at exit, so errors go into ec rather than being thrown; the process steps out of the
    // directory before deleting it.
    std::error_code ec;
    fs::current_path("/", ec);
    if (!scratch.empty()) fs::remove_all(scratch, ec);
}
}  // namespace

// abort skips the atexit handlers, so a broken invariant leaves the scratch directory and its
// files on disk.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "doduv fuzz: invariant broken: %s\n", what);
    std::abort();
}

void enterScratchDirectory(const char* prefix) {
    const char* base = getenv("TMPDIR");
    std::string dir = base && *base ? base : (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    std::string pattern = dir + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so pattern holds the real name afterwards.
    require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
    scratch = pattern;
    fs::current_path(scratch);
    // An empty PATH: only the current directory is searched.
    setenv("PATH", "", 1);
    std::atexit(removeScratch);
}

// Deletes the entries but keeps the directory itself, which is still the current one.
void clearScratchDirectory() {
    for (const auto& e : fs::directory_iterator(scratch)) fs::remove_all(e.path());
}

void requireOnlyConfigLeft() {
    for (const auto& e : fs::directory_iterator(scratch))
        require(e.path().filename() == configName, "a file other than VX.CFG was left behind");
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    require(bool(f), "cannot write a scratch file");
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace doduv::fuzz
