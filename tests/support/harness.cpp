/*
 * Gives the tests plain values to compare, read from the console, from texts and from the file
 * system, and a scratch directory to run in. The functions keep no state, but TempDir changes the
 * current directory and PATH of the whole process from its constructor to its destructor. Objects
 * that overlap must therefore end in reverse order, or the wrong values are put back.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace doduv::test {

std::string textAt(const Console& con, int x, int y, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += char(con.cellAt(x + i, y).ch);
    return s;
}

std::string rowText(const Console& con, int row) { return textAt(con, 1, row, screenWidth); }

uint8_t attrAt(const Console& con, int x, int y) { return con.cellAt(x, y).attr; }

// A last line without a line feed still counts, an empty text has no lines, and a CR before the
// line feed stays in the line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string temporaryFile(const std::string& prefix) {
    std::string path = temporaryBase() + "/" + prefix + "-XXXXXX";
    // mkstemp writes the chosen name over the X's in place and creates the file, so path holds the
    // final name and no other process can be given it.
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("cannot make a scratch file from " + path);
    close(fd);
    return path;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> unsavedCopiesIn(const std::string& dir) {
    std::vector<std::string> copies;
    for (const std::string& name : namesIn(dir))
        if (name.rfind("VX.CFG.unsaved-", 0) == 0) copies.push_back(name);
    return copies;
}

// Tells a file replaced by another from one rewritten in place, which keeps its inode.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool writeSparse(const std::string& path, std::string_view head, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The file is extended after the head is written, and a short write counts as failure.
    const bool written = write(fd, head.data(), head.size()) == ssize_t(head.size()) && ftruncate(fd, size) == 0;
    // close comes first in the test so that the descriptor is closed even when writing failed.
    return close(fd) == 0 && written;
}

TempDir::TempDir() : path_(scratch_.path()) {
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    // The value is copied because setenv below may invalidate the pointer. hadPath_ tells an unset
    // PATH from an empty one.
    if (const char* p = getenv("PATH")) {
        hadPath_ = true;
        oldPath_ = p;
    }
    setenv("PATH", "", 1);
}

TempDir::~TempDir() {
    // This runs before the members are destroyed, so the process has left the directory by the
    // time scratch_ goes.
    std::filesystem::current_path(oldCwd_);
    if (hadPath_)
        setenv("PATH", oldPath_.c_str(), 1);
    else
        unsetenv("PATH");
}

// A file that cannot be opened reads as an empty string.
std::string TempDir::read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void TempDir::write(const std::string& path, std::string_view content) {
    std::ofstream f(path, std::ios::binary);
    f.write(content.data(), std::streamsize(content.size()));
}

}  // namespace doduv::test
