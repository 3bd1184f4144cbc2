#include "support/harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace doduv::test {

uint8_t ScriptedTerminal::readKeyByte(const Console& screen) {
    if (keys_.empty()) throw KeysExhausted();
    if (beforeKey) beforeKey(screen);
    ++reads;
    uint8_t b = keys_.front();
    keys_.pop_front();
    return b;
}

std::string textAt(const Console& con, int x, int y, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += char(con.cellAt(x + i, y).ch);
    return s;
}

std::string rowText(const Console& con, int row) { return textAt(con, 1, row, screenWidth); }

uint8_t attrAt(const Console& con, int x, int y) { return con.cellAt(x, y).attr; }

std::string dump(const Console& con) {
    std::string out;
    for (int y = 1; y <= screenHeight; ++y) {
        std::string row = rowText(con, y);
        for (char& c : row)
            if (uint8_t(c) < 32) c = ' ';
        out += row + "\n";
    }
    return out;
}

TempDir::TempDir() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/doduv-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory from " + tmpl);
    path_ = tmpl;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    if (const char* p = getenv("PATH")) {
        hadPath_ = true;
        oldPath_ = p;
    }
    setenv("PATH", "", 1);
}

TempDir::~TempDir() {
    std::filesystem::current_path(oldCwd_);
    if (hadPath_)
        setenv("PATH", oldPath_.c_str(), 1);
    else
        unsetenv("PATH");
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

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
