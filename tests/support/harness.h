// In-process test harness: a fresh Program around a scripted terminal, the key bytes
// as the console delivers them, and a scratch directory.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/pc_keys.h"
#include "editors/program.h"
#include "ending/program_exit.h"
#include "screen/console.h"
#include "shell/edited_file.h"
#include "support/reaper.h"
#include "support/scripted_terminal.h"

namespace doduv {
// gtest's printer for cells, so a failing comparison reads as character and attribute.
inline void PrintTo(const Cell& c, std::ostream* os) {
    *os << "{ch " << int(c.ch) << " '" << (c.ch >= 32 && c.ch < 127 ? char(c.ch) : '?') << "', attr 0x" << std::hex
        << int(c.attr) << std::dec << "}";
}
}  // namespace doduv

namespace doduv::test {

// Running out of keys is a test failure, never a hang.
using KeysExhausted = ScriptExhausted;

// Key bytes as the console delivers them.
namespace key {
inline const std::string up = extendedKey(scan::up), down = extendedKey(scan::down), left = extendedKey(scan::left),
                         right = extendedKey(scan::right), f1 = extendedKey(scan::f1), pgDn = extendedKey(scan::pgDn);
inline const std::string enter(1, char(keyEnter)), escape(1, char(keyEscape)), backspace(1, char(keyBackspace));
}  // namespace key

// The character bytes of a run of cells, and of a whole row (1-based).
std::string textAt(const Console& con, int x, int y, int length);
std::string rowText(const Console& con, int row);
uint8_t attrAt(const Console& con, int x, int y);

// A fresh Program around a scripted keyboard, and the settings file the shell's start-up
// and quit prompt go to.
struct TestProgram {
    explicit TestProgram(std::string_view keys = {}) : terminal(keys), program(terminal) {}
    ScriptedTerminal terminal;
    Program program;
    EditedFile file;
    Console& console() { return program.console; }
};

constexpr uint8_t attr(int fg, int bg, bool blink = false) { return uint8_t(fg | (bg << 4) | (blink ? 0x80 : 0)); }

// The lines of a text, each without its line feed.
std::vector<std::string> linesOf(const std::string& text);
// The words of a text, as a shell splits unquoted words: at every run of blanks.
std::vector<std::string> wordsOf(const std::string& text);
// A new empty file under $TMPDIR (else /tmp), its name starting with prefix; the caller removes it.
std::string temporaryFile(const std::string& prefix);
// The names in a directory, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& dir);
// The rescue copies among them (VX.CFG.unsaved-XXXXXX), sorted.
std::vector<std::string> unsavedCopiesIn(const std::string& dir);
// 0 when there is no such file.
ino_t inodeOf(const std::string& path);
// Writes a file of size bytes: head, then a hole that reads as zeros. False when it cannot.
bool writeSparse(const std::string& path, std::string_view head, off_t size);

// A scratch directory under $TMPDIR (else /tmp), made current for the test's lifetime;
// PATH is set to empty.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    static std::string read(const std::string& path);
    static void write(const std::string& path, std::string_view content);

   private:
    ScratchDir scratch_;
    std::string path_, oldCwd_, oldPath_;
    bool hadPath_ = false;
};

}  // namespace doduv::test
