// The real binary in a real terminal, shared by the tmux tests: a tmux server on a
// private socket, keys sent as raw bytes, and capture-pane -e read back into cells
// with glyph and colours, 1-based (x, y) as on the PC screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/console.h"

namespace doduv::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs a shell command and returns what it wrote to standard output.
std::string shell(const std::string& command);
std::string slurp(const std::string& path);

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
};

Capture parseCapture(const std::string& raw);

// What a user sees of the cell: a blank shows only its background, whatever its pen,
// and ncurses may clear with a different pen from the one that first drew the blank.
bool sameLook(const TermCell& a, const TermCell& b);
// The first cell, row by row, that looks different (skipping the row given), as
// "(x,y)", or empty when the screens look alike.
std::string firstDifference(const Capture& a, const Capture& b, int skipRow = 0);

// ---- a tmux server of the test's own ----

bool haveTmux();
bool haveTerminfo(const std::string& term);
bool haveCapability(const std::string& term, const std::string& cap);

class Tmux {
   public:
    explicit Tmux(const std::string& dir);
    ~Tmux() { cmd("kill-server"); }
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

   private:
    std::string dir_, socket_;
};

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms);

// The pane's shell records the terminal modes, starts doduv (its pid in the file pid),
// records its exit status and the modes again, then idles so the pane stays to be read.
std::string paneScript(const std::string& setup, const std::string& redirections = "2> stderr.txt",
                       const std::string& after = "stty -g > stty.after; exec sleep 60");

// What the file holds when VX writes it new: valid for any settings reader.
std::string defaultConfig();

inline const std::string shade = "\u2592", doubleTopLeft = "\u2554";

bool menuShown(const Capture& c);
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

// A glyph cell: the glyph and every colour attribute. A blank: what shows of it.
void expectCell(const Capture& c, int x, int y, const std::string& glyph, Palette p, Color fg, Color bg);

// A temporary directory with a default VX.CFG and a tmux server of its own.
class TerminalRun : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    pid_t pid() const;
    std::string status() const { return exists("status") ? slurp(file("status")) : "(none)"; }

    bool waitForMenu();
    bool waitForStatus();
    // Escape, then N: the ordinary end.
    void quitWithoutSaving();
    // The terminal as it was: modes, normal screen, cursor shown, keypad back in normal mode.
    void expectTerminalRestored();

    static inline int counter_ = 0;
    std::filesystem::path dir_;
    std::unique_ptr<Tmux> tmux_;
};

}  // namespace doduv::test
