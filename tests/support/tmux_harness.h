// The real binary in a real terminal, shared by the tmux tests: a tmux server on a
// private socket, keys sent as raw bytes, and capture-pane -e read back into cells by the
// terminal model, with glyph and colours, 1-based (x, y) as on the PC screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "support/frame_text.h"
#include "support/reaper.h"

namespace doduv::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs a shell command and returns what it wrote to standard output.
std::string shell(const std::string& command);
// The text in single quotes, for a shell.
std::string shellQuoted(const std::string& text);
std::string slurp(const std::string& path);
// Each byte as two hex digits, a space between: "1b 5b 41".
std::string hexBytes(const std::string& bytes);

// ---- the terminal's screen as tmux saw it ----

struct TermCell {
    std::string glyph = " ";  // UTF-8, or the line-drawing letter when acs
    bool acs = false;
    int fg = -1, bg = -1;  // ANSI colour numbers, -1 the terminal's default
    bool bold = false, blink = false, reverse = false;
};

struct Capture {
    std::string raw;
    std::vector<std::vector<TermCell>> rows;

    const TermCell& at(int x, int y) const;
    std::string text(int x, int y, int n) const;
    std::string row(int y) const { return text(1, y, 80); }
    // Whether the UTF-8 text stands from (x, y), glyph for glyph.
    bool shows(int x, int y, const std::string& utf8) const;
    // The row as capture-pane -e wrote it, escape sequences and all.
    std::string rawRow(int y) const;
    // Rows y to y + height - 1 of columns x to x + width - 1, a '\n' after each row.
    std::string block(int x, int y, int width, int height) const;
};

Capture parseCapture(const std::string& raw);

// What a user sees of the cell: a blank shows only its background, whatever its pen, so two
// panes that look alike may hold blanks drawn with different pens (printed or erased).
bool sameLook(const TermCell& a, const TermCell& b);
// The first cell, row by row, that looks different (skipping the row given), as
// "(x,y)", or empty when the screens look alike.
std::string firstDifference(const Capture& a, const Capture& b, int skipRow = 0);
// The same over a whole pane of cols x rows, leaving out the cells skip names (1-based x, y).
std::string firstDifferenceIn(const Capture& a, const Capture& b, int cols, int rows,
                              const std::function<bool(int x, int y)>& skip = nullptr);

// ---- a tmux server of the test's own ----

bool haveTmux();
// strace is here and may trace (ptrace allowed).
bool straceCanTrace();
bool haveTerminfo(const std::string& term);
bool haveCapability(const std::string& term, const std::string& cap);

// The panes start in dir. The server's socket is in a folder of its own, so no other run's
// server can answer on it. Ending it ends every process its panes started, those that
// left the pane's session included, then the server.
class Tmux {
   public:
    explicit Tmux(const std::string& dir);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string cmd(const std::string& args) const;
    // Runs the script in a new pane of the given size, started in the test's directory.
    void start(const std::string& script, int width = 80, int height = 25);
    Capture capture() const;
    // A capture once two in a row agree, so a screen still being painted is not read.
    Capture settledCapture() const;
    std::string display(const std::string& format) const;
    // The bytes exactly as given (send-keys -H), so the program sees a terminal's encodings.
    void send(const std::string& bytes) const;
    void resize(int width, int height) const;
    // From now on every byte the program writes to the pane is appended to the file.
    void recordOutput(const std::string& path) const;
    const std::string& socket() const { return socket_; }
    // The server's pid once start has run, else 0.
    pid_t serverPid() const { return server_.pid; }

   private:
    std::string dir_, socket_;
    std::unique_ptr<ScratchDir> socketDir_;
    ProcessId server_;
    std::vector<ProcessId> panes_;
    std::vector<Reaped> reaped_;
};

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms);

// The pane's shell records the terminal modes, starts doduv (its pid in the file pid),
// records its exit status and the modes again, then idles so the pane stays to be read.
// A prefix (strace -o trace.txt, env X=1...) runs doduv under it; pid is then the prefix's.
std::string paneScript(const std::string& setup, const std::string& redirections = "2> stderr.txt",
                       const std::string& after = "stty -g > stty.after; exec sleep 60",
                       const std::string& prefix = "");

// What the file holds when VX writes it new: valid for any settings reader.
std::string defaultConfig();
// The same with some of its 86 lines replaced: {line number, text without its line end}.
std::string defaultConfigWith(const std::vector<std::pair<int, std::string>>& lines);

inline const std::string shade = "\u2592", doubleTopLeft = "\u2554";

bool menuShown(const Capture& c);

// ---- mouse reports as a terminal sends them (x, y: the terminal's 1-based cell) ----

// SGR 1006: ESC [ < code ; x ; y, then M for a press or m for a release.
std::string sgrPress(int code, int x, int y);
std::string sgrRelease(int code, int x, int y);
// X10: ESC [ M and three bytes, each the value plus 32 (so x and y up to 223).
std::string x10(int code, int x, int y);

// What a program read from its terminal, one string a read() call, from a trace strace
// wrote with -xx -e trace=openat,read: the reads of the descriptor /dev/tty was opened on.
std::vector<std::string> terminalReads(const std::string& trace);
// The prefix that runs doduv under such a trace, written to trace.txt in the pane's directory.
inline const std::string terminalReadsTraced = "strace -o trace.txt -xx -s 4096 -e trace=openat,read";
// For a pane's shell: LeakSanitizer, which cannot run under a tracer, told not to check, the
// rest of ASAN_OPTIONS kept.
inline const std::string noLeakCheck = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0";

bool quitPromptShown(const Capture& c);

// ---- colours ----

int ansiOf(Color c);

enum class Palette { colors16, colors8, mono };

// How a PC foreground on a PC background must look on the terminal.
struct Look {
    int fg, bg;
    bool bold, reverse;
};
Look lookOf(Palette p, Color fg, Color bg);
// The main menu row (10, 12, 14 or 16) that shows the bar, or 0.
int barRow(const Capture& c, Palette p = Palette::colors16);

// A glyph cell: the glyph and every colour attribute. A blank: what shows of it.
void expectCell(const Capture& c, int x, int y, const std::string& glyph, Palette p, Color fg, Color bg);

// ---- whole frames: rows of glyphs, and a grid of one letter per colour ----

// Frames use the in-process tests' Legend (support/frame_text.h): one letter for each PC
// attribute (colour | background << 4 | blink 0x80) a frame holds.

// Rows of glyphs, one string a row, as one text with a '\n' after each row.
std::string joinRows(const std::vector<std::string>& rows);
// The glyph rows as a terminal without UTF-8 shows them: box lines and shades in the
// line-drawing set (the letter tmux reports for each).
std::vector<std::string> inLineDrawingSet(const std::vector<std::string>& rows);
// The inks of the block at (x, y) the size of `expected`: each cell shows the expected
// letter when it looks like it (a blank: its background), else the first letter of the
// legend it looks like, else '?'. An expected '.' is a cell not checked.
std::string inksOf(const Capture& c, int x, int y, const std::vector<std::string>& expected, Palette p,
                   const Legend& legend);
// The block at (x, y) against rows of glyphs and, when given, rows of ink letters.
void expectFrame(const Capture& c, int x, int y, const std::vector<std::string>& glyphs,
                 const std::vector<std::string>& inks = {}, Palette p = Palette::colors16, const Legend& legend = {});
// `under` with `over` laid on it from column x of row y (1-based), glyph for glyph: a
// window drawn over a screen.
std::vector<std::string> overlay(std::vector<std::string> under, int x, int y, const std::vector<std::string>& over);
std::string repeat(const std::string& glyph, int n);

// What a whole pane should show: 25 rows of 80 glyphs and the matching rows of ink letters.
struct TermScreen {
    std::vector<std::string> glyphs, inks;
    // This screen with a window (or a row) laid over it from (x, y).
    TermScreen with(int x, int y, const std::vector<std::string>& windowGlyphs,
                    const std::vector<std::string>& windowInks) const;
    // This screen with the shadow of the box from (x1, y1) to (x2, y2): the row below it,
    // two columns to the right, and the two columns right of it from its second row down,
    // their glyphs kept and their ink the shadow letter.
    TermScreen withShadow(int x1, int y1, int x2, int y2, char shadowInk = '8') const;
    // The same glyphs, with these ink letters from (x, y) on: a bar laid on a row.
    TermScreen inked(int x, int y, const std::string& letters) const;
};
// The whole pane against the screen: rows of glyphs, then rows of inks.
void expectScreen(const Capture& c, const TermScreen& want, Palette p, const Legend& legend);

// ---- the running program, seen from outside ----

// The state letter of /proc/PID/stat (R, S, T for stopped, Z...), or 0 when there is no such process.
char processState(pid_t pid);
// Gone, or a zombie: ended, whether or not its parent has reaped it yet.
bool processEnded(pid_t pid);
// utime + stime in clock ticks, or -1 once the process has ended (gone, or a zombie).
long cpuTicks(pid_t pid);
// The read() and write() calls made and the bytes written so far (syscr, syscw and wchar
// of /proc/PID/io); -1 when unreadable.
struct ProcessIo {
    long long readCalls = -1, writeCalls = -1, bytesWritten = -1;
};
ProcessIo processIo(pid_t pid);
// BEL bytes in what a program wrote, leaving out those that end an OSC string.
int bellsIn(const std::string& output);

// A temporary directory (mode 0755, so other users' runs can reach it) with a default
// VX.CFG and a tmux server of its own.
class TerminalRun : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    pid_t pid() const;
    std::string status() const { return exists("status") ? slurp(file("status")) : "(none)"; }

    // Starts doduv in an 80x25 pane under TERM=term in C.UTF-8; env adds VAR=value words.
    // False when the test cannot run here (it is then skipped, or failed under DODUV_REQUIRE_ALL).
    bool startProgram(const std::string& term = "xterm-256color", const std::string& env = "",
                      const std::string& redirections = "2> stderr.txt");
    // An interactive bash in an 80x25 pane under TERM=term in C.UTF-8 (env adds VAR=value
    // words), its prompt shown, so that a stop stops the job and fg brings it back. False
    // when bash is missing (skipped, or failed under DODUV_REQUIRE_ALL) or gave no prompt (failed).
    bool startShell(const std::string& term = "xterm-256color", const std::string& env = "");
    // Typed into that shell on one line: before, the modes to stty.before, doduv (its pid in
    // the file pid, its errors in stderr.txt), then after.
    void runFromShell(const std::string& before = "", const std::string& after = "");
    // The program so run stopped by sig from outside, and that shell back at its prompt: the
    // process stopped, and one "Stopped" more on the pane than before.
    void stopFromOutside(int sig);
    bool waitForMenu();
    bool waitForStatus();
    // Waits for the text at (x, y), then returns the whole screen once painting has ended.
    Capture waitForText(int x, int y, const std::string& text);
    // Waits for the screen to look as it did; says where it still differs, or nothing.
    std::string waitForScreen(const Capture& before);
    // The main menu with its bar on the row, as it is before an editor opens.
    Capture menuWithBarOn(int row, Palette p = Palette::colors16);
    // Escape, then N: the ordinary end.
    void quitWithoutSaving();
    // The terminal's modes, as the pane's shell writes them to stty.after once the program has
    // ended, as they were in stty.before.
    void expectModesAsBefore();
    // The terminal as it was: modes, normal screen, cursor shown, keypad back in normal mode,
    // no mouse reporting.
    // After startProgram on a terminal that can hide the cursor, the menu must have hidden it.
    void expectTerminalRestored();

    std::unique_ptr<ScratchDir> scratch_;
    std::filesystem::path dir_;
    std::unique_ptr<Tmux> tmux_;
    std::string term_, cursorOnMenu_;
};

}  // namespace doduv::test
