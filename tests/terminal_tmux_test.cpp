// The real binary in a real terminal: tmux on a private socket, 80x25, keys sent as
// the bytes a terminal would send, the screen read back with capture-pane -e.
// Skipped with a message where tmux or a terminfo entry is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <locale.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "screen/console.h"

namespace doduv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Returns an empty string when popen fails. The exit status from pclose is dropped, so callers
// that need a yes or no make the command itself print something, as haveTerminfo does with "echo
// yes".
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A file that cannot be opened gives an empty string, not an error. The polling code relies on
// this, since it reads files the pane's shell has not written yet.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- the terminal's screen as tmux saw it ----

struct TermCell {
    std::string glyph = " ";  // UTF-8, or the line-drawing letter when acs
    bool acs = false;
    int fg = -1, bg = -1;  // ANSI colour numbers, -1 the terminal's default
    bool bold = false, blink = false, reverse = false;
};

// The rows are as long as what tmux printed, and hold one entry per character, so x is a screen
// column only while every glyph is one column wide. raw stays for exact comparison and for failure
// messages.
struct Capture {
    std::string raw;
    std::vector<std::vector<TermCell>> rows;

    const TermCell& at(int x, int y) const {
        static const TermCell beyondTheEnd;  // tmux leaves out cleared cells at a row's end
        if (y < 1 || y > int(rows.size()) || x < 1 || x > int(rows[size_t(y - 1)].size())) return beyondTheEnd;
        return rows[size_t(y - 1)][size_t(x - 1)];
    }
    // n counts cells, not bytes: three shade glyphs come back as nine bytes of UTF-8. Cells past
    // the end of a row read as spaces, so padding need not be present in the capture.
    std::string text(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += at(x + i, y).glyph;
        return s;
    }
    std::string row(int y) const { return text(1, y, 80); }
};

// Changes the pen by the parameters of one SGR sequence, from left to right, later ones winning:
// "1;34;45" gives bold, fg 4 and bg 5. Unlisted numbers are ignored.
void applySgr(TermCell& pen, const std::string& params) {
    std::vector<int> p;
    std::stringstream ss(params);
    // An empty item counts as 0, and an empty list becomes a single 0 below, because "ESC [ m" is
    // a full reset.
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            // A reset clears colours and attributes but not the character set, which SO and SI
            // switch on their own; losing acs here would misreport line-drawing cells after a
            // colour change.
            const std::string g = pen.glyph;
            const bool acs = pen.acs;
            pen = TermCell{};
            pen.glyph = g, pen.acs = acs;
        } else if (v == 1) pen.bold = true;
        else if (v == 5) pen.blink = true;
        else if (v == 7) pen.reverse = true;
        else if (v == 22) pen.bold = false;
        else if (v == 25) pen.blink = false;
        else if (v == 27) pen.reverse = false;
        else if (v >= 30 && v <= 37) pen.fg = v - 30;
        else if (v >= 40 && v <= 47) pen.bg = v - 40;
        else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
        else if (v == 39) pen.fg = -1;
        else if (v == 49) pen.bg = -1;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = p[i + 2];
            // Steps over the 5 and the colour number. Without it, "38;5;1" would go on to set
            // blink for the 5 and bold for the 1.
            i += 2;
        }
    }
}

// capture-pane -e carries the pen from cell to cell and line to line; SO and SI
// bracket cells of the line-drawing set.
Capture parseCapture(const std::string& raw) {
    Capture c;
    c.raw = raw;
    // The first row must exist before any glyph is stored. Each newline opens another, so a
    // capture of 25 lines that ends in a newline gives 26 rows, the last one empty.
    c.rows.emplace_back();
    // Declared outside the loop so that colours and the character set last across cells and
    // newlines, until a sequence changes them.
    TermCell pen;
    for (size_t i = 0; i < raw.size();) {
        // Unsigned, since the length test further down compares lead bytes above 0x7f, which a
        // signed char would make negative.
        const unsigned char b = uint8_t(raw[i]);
        if (b == 0x1b && i + 1 < raw.size() && raw[i + 1] == '[') {
            // Parameters run up to the first byte from 0x40 to 0x7e, which names the sequence. If
            // the text stops before one, j reaches the end and the outer loop finishes without
            // touching the pen.
            size_t j = i + 2;
            while (j < raw.size() && !(raw[j] >= 0x40 && raw[j] <= 0x7e)) ++j;
            if (j < raw.size() && raw[j] == 'm') applySgr(pen, raw.substr(i + 2, j - i - 2));
            i = j + 1;
        } else if (b == 0x1b) {
            i += 2;
        } else if (b == 0x0e || b == 0x0f) {
            pen.acs = b == 0x0e;
            ++i;
        } else if (b == '\n') {
            c.rows.emplace_back();
            ++i;
        } else {
            // The lead byte tells how long the UTF-8 character is: the shade glyph starts with
            // 0xe2, so three bytes are taken as one cell.
            const size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            TermCell cell = pen;
            cell.glyph = raw.substr(i, len);
            c.rows.back().push_back(cell);
            i += len;
        }
    }
    return c;
}

// ---- a tmux server of the test's own ----

bool haveTmux() { return !shell("command -v tmux").empty(); }
bool haveTerminfo(const std::string& term) {
    return shell("infocmp " + term + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

// infocmp -1 prints one capability a line. The pattern ties the name to the start of the line and
// to a following '=' or ',', so it finds string and boolean capabilities by their full name, not
// numeric ones, which are written with '#'.
bool haveCapability(const std::string& term, const std::string& cap) {
    return shell("infocmp -1 " + term + " | grep -q '^[[:space:]]*" + cap + "[=,]' && echo yes") == "yes\n";
}

// Each object stands for one server, named by its socket, and destroying it kills that server with
// whatever runs in its panes. No server exists until start() is called.
class Tmux {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps servers
    // within one program apart: a test may hold its own Tmux while the fixture's is alive.
    explicit Tmux(const std::string& dir) : dir_(dir) {
        static int counter = 0;
        socket_ = "doduv-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    }
    ~Tmux() { cmd("kill-server"); }

    // Error text is merged into the result, so a failed tmux command shows up in the captured text
    // and in failure messages instead of being lost. The arguments pass through a shell and must
    // be quoted for it.
    std::string cmd(const std::string& args) const { return shell("tmux -L " + socket_ + " " + args + " 2>&1"); }

    // Runs the script in a new 80x25 pane, started in the test's directory.
    void start(const std::string& script, int width = 80, int height = 25) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before tmux starts a shell to read it.
        std::ofstream(dir_ + "/run.sh") << script;
        // The cd makes the script's relative names (pid, status, stty.before) land in the test's
        // directory, whose path is not quoted and so must hold no spaces. "-f /dev/null" keeps the
        // user's own tmux settings from changing the result.
        shell("cd " + dir_ + " && LC_ALL=C.UTF-8 SHELL=/bin/sh tmux -u -L " + socket_ +
              " -f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
              " 'sh run.sh' 2>&1");
    }
    // -e keeps the colour sequences, -p prints to standard output and -N keeps trailing spaces,
    // whose background colour the tests look at.
    Capture capture() const { return parseCapture(cmd("capture-pane -e -p -N")); }
    // The format goes between single quotes, which stops the shell from taking "#{...}" as a
    // comment, so it must contain no single quote itself.
    std::string display(const std::string& format) const {
        std::string s = cmd("display-message -p '" + format + "'");
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // All bytes go in one tmux command so that an escape sequence arrives together: ESC [ B is
    // sent as "send-keys -H 1b 5b 42". Split up, its first byte could pass for a lone Escape.
    void send(const std::string& bytes) const {
        std::string args = "send-keys -H";
        char hex[4];
        // With a signed char, a byte above 0x7f would be widened to a negative int and print as
        // more than two hex digits.
        for (unsigned char b : bytes) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            args += hex;
        }
        cmd(args);
    }
    // Returns without waiting for the program to repaint, so callers poll the screen afterwards.
    void resize(int width, int height) const {
        cmd("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
    }

private:
    std::string dir_, socket_;
};

// Calls done about every 20 ms, so done must bear being run many times. The limit does not cut
// short a call already under way.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One more look after the deadline, so a condition that came true during the last sleep still
    // counts.
    return done();
}

// The pane's shell records the terminal modes, starts doduv (its pid in the file pid),
// records its exit status and the modes again, then idles so the pane stays to be read.
std::string paneScript(const std::string& setup, const std::string& redirections = "2> stderr.txt",
                       const std::string& after = "stty -g > stty.after; exec sleep 60") {
    // The inner sh writes its own process id and then becomes the program through exec, so the
    // number in pid is the program's and signals sent to it reach the program directly. "$0" is
    // the binary's path, given as the first word after the -c script.
    return setup + "\nstty -g > stty.before\nsh -c 'echo $$ > pid; exec \"$0\"' " + std::string(DODUV_BINARY) + " " +
           redirections + "\necho $? > status\n" + after + "\n";
}

// What the file holds when VX writes it new: valid for any settings reader.
std::string defaultConfig() {
    // These 18 lines, the 8 below and 30 pairs of an empty line and a number make 86 lines, each
    // ended by CR LF.
    std::string s = "v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    for (int i = 1; i <= 30; ++i) s += std::string("\r\n") + (i == 1 ? "13" : "0") + "\r\n";
    return s;
}

const std::string shade = "\u2592", doubleTopLeft = "\u2554";

// Requires both the title and the first item, so a capture that holds just one of them does not
// count as the menu. Colours and the bar's position are not looked at.
bool menuShown(const Capture& c) { return c.text(36, 8, 9) == "Main Menu" && c.text(35, 10, 11) == "VX Defaults"; }
bool quitPromptShown(const Capture& c) { return c.text(34, 13, 13) == "Save Changes?"; }

int ansiOf(Color c) {
    // PC and ANSI numbers have the red and blue bits swapped, while green and the bright bit
    // agree: PC 1 (blue) is ANSI 4, and PC 12 (light red) is ANSI 9. The index must be from 0 to
    // 15.
    static const int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[c];
}

enum class Palette { colors16, colors8, mono };

// How a PC foreground on a PC background must look on the terminal.
struct Look {
    int fg, bg;
    bool bold, reverse;
};
Look lookOf(Palette p, Color fg, Color bg) {
    switch (p) {
        case Palette::colors16: return {ansiOf(fg), ansiOf(bg), false, false};
        // Eight-colour terminals show a bright foreground as the plain colour plus bold: 14
        // becomes 6, which is ANSI 3, with bold set. The background is not reduced, so it must be
        // below 8.
        case Palette::colors8: return {ansiOf(Color(fg & 7)), ansiOf(bg), fg >= 8, false};
        case Palette::mono: break;
    }
    // Without colours, a bright foreground is left as bold and any background but black as reverse
    // video; both colours stay the terminal's default.
    return {-1, -1, fg >= 8, bg != black};
}

// A glyph cell: the glyph and every colour attribute. A blank: what shows of it.
void expectCell(const Capture& c, int x, int y, const std::string& glyph, Palette p, Color fg, Color bg) {
    // Whether the glyph came from the line-drawing set is not compared here; a test that cares
    // checks acs itself.
    const TermCell& cell = c.at(x, y);
    const Look want = lookOf(p, fg, bg);
    const std::string where = "cell (" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(cell.glyph, glyph) << where;
    EXPECT_EQ(cell.bg, want.bg) << where;
    EXPECT_EQ(cell.reverse, want.reverse) << where;
    // No ink is visible in a blank, so its foreground and bold may differ without the screen
    // looking different.
    if (glyph != " ") {
        EXPECT_EQ(cell.fg, want.fg) << where;
        EXPECT_EQ(cell.bold, want.bold) << where;
    }
}

class TerminalRun : public ::testing::Test {
protected:
    // A skip returns from here at once, leaving dir_ empty and tmux_ null. GoogleTest then leaves
    // out the test body but still calls TearDown, which must cope with both.
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        if (shell("command -v infocmp").empty()) GTEST_SKIP() << "infocmp is not installed";
        // Only asks whether the locale can be made; the object is released at once and the test
        // program's own locale stays as it was.
        if (locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
            freelocale(l);
        else
            GTEST_SKIP() << "no C.UTF-8 locale";
        dir_ = std::filesystem::temp_directory_path() / ("doduv-tmux-" + std::to_string(getpid()) + "-" +
                                                        std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        // A settings file, so the run goes straight to the main menu without the new-file notice.
        test::TempDir::write(file("VX.CFG"), defaultConfig());
        tmux_ = std::make_unique<Tmux>(dir_);
    }
    void TearDown() override {
        // The server goes first, because the pane's shell and the program may still be writing
        // into the directory that is removed next.
        tmux_.reset();
        std::error_code ec;
        // The check covers a skipped SetUp. Passing ec keeps a failed removal from throwing out of
        // TearDown.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    // Gives 0 when the file is missing or empty, and kill() takes 0 to mean the caller's whole
    // process group. Call it only once the menu is up, when the file has been written.
    pid_t pid() const { return pid_t(std::atoi(slurp(file("pid")).c_str())); }
    std::string status() const { return exists("status") ? slurp(file("status")) : "(none)"; }

    bool waitForMenu() {
        return waitUntil([&] { return menuShown(tmux_->capture()); });
    }
    bool waitForStatus() {
        // The shell creates the file before echo writes into it, so existence alone could yield an
        // empty status.
        return waitUntil([&] { return exists("status") && !slurp(file("status")).empty(); });
    }
    // Escape, then N: the ordinary end.
    void quitWithoutSaving() {
        tmux_->send("\x1b");
        // The n must wait for the prompt: sent straight after the escape byte, the two could be
        // read as one key sequence. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
        tmux_->send("n");
        ASSERT_TRUE(waitForStatus());
        EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    }
    // The terminal as it was: modes, normal screen, cursor shown, keypad back in normal mode.
    void expectTerminalRestored() {
        // The shell writes stty.after later than status, so seeing the exit status does not mean
        // the modes have been recorded.
        ASSERT_TRUE(waitUntil([&] { return exists("stty.after") && !slurp(file("stty.after")).empty(); }));
        EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before")));
        EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0");
    }

    static inline int counter_ = 0;
    std::filesystem::path dir_;
    std::unique_ptr<Tmux> tmux_;
};

// ---- the title screen in each kind of terminal ----

struct TermCase {
    const char* term;
    const char* locale;
    Palette palette;
};

// GoogleTest finds this by argument type and uses it to name the parameter in messages, in place
// of a dump of its bytes.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term << " " << c.locale; }

// TerminalRun already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EachTerminal : public TerminalRun, public ::testing::WithParamInterface<TermCase> {};

TEST_P(EachTerminal, TitleScreenGlyphsAndColours) {
    const TermCase& tc = GetParam();
    if (!haveTerminfo(tc.term)) GTEST_SKIP() << "no terminfo entry for " << tc.term;
    tmux_->start(paneScript(std::string("export TERM=") + tc.term + " LANG=" + tc.locale + " LC_ALL=" + tc.locale));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    // The screen checks below share this one capture, so they describe a single moment.
    const Capture c = tmux_->capture();
    const Palette p = tc.palette;
    const bool utf8 = std::string(tc.locale) != "C";
    // In the C locale the box is drawn with the line-drawing set, where tmux reports the letters
    // 'a' for the shade and 'l' for the upper left corner.
    const std::string shadeGlyph = utf8 ? shade : "a", cornerGlyph = utf8 ? doubleTopLeft : "l";

    EXPECT_EQ(c.text(25, 1, 30), "VX Configuration Program v1.05");
    // The cell's own glyph is passed as the expected one, so this loop tests only colours; the
    // text was compared just above.
    for (int x = 25; x <= 54; ++x) expectCell(c, x, 1, c.at(x, 1).glyph, p, white, blue);
    for (int y : {2, 7, 20, 24})
        for (int x = 1; x <= 80; ++x) {
            expectCell(c, x, y, shadeGlyph, p, lightGrey, blue);
            EXPECT_EQ(c.at(x, y).acs, !utf8);
        }
    EXPECT_EQ(c.text(32, 25, 17), "Press F1 For Help");
    for (int x = 32; x <= 48; ++x) expectCell(c, x, 25, c.at(x, 25).glyph, p, white, blue);
    expectCell(c, 31, 25, " ", p, lightGrey, blue);

    expectCell(c, 25, 8, cornerGlyph, p, lightMagenta, magenta);
    EXPECT_EQ(c.text(36, 8, 9), "Main Menu");
    expectCell(c, 36, 8, "M", p, yellow, magenta);
    expectCell(c, 35, 10, "V", p, black, lightGrey);  // the bar
    // A blank well left of the item's text, to show that the bar covers more than the letters.
    expectCell(c, 27, 10, " ", p, black, lightGrey);
    expectCell(c, 36, 12, "V", p, black, magenta);
    expectCell(c, 56, 9, shadeGlyph, p, darkGrey, black);  // the shadow keeps the shade
    // A terminal whose entry has no civis cannot hide its cursor, so nothing is asked of it there.
    if (haveCapability(tc.term, "civis")) {
        EXPECT_EQ(tmux_->display("#{cursor_flag}"), "0") << "the cursor is hidden on the menu";
    }

    quitWithoutSaving();
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Terminals, EachTerminal,
                         ::testing::Values(TermCase{"xterm-256color", "C.UTF-8", Palette::colors16},
                                           TermCase{"xterm", "C.UTF-8", Palette::colors8},
                                           TermCase{"screen", "C.UTF-8", Palette::colors8},
                                           TermCase{"tmux", "C.UTF-8", Palette::colors8},
                                           TermCase{"linux", "C.UTF-8", Palette::colors8},
                                           TermCase{"vt100", "C.UTF-8", Palette::mono},
                                           TermCase{"xterm-256color", "C", Palette::colors16}),
                         [](const auto& info) {
                             // The locale is part of the name because xterm-256color occurs twice
                             // and test names must be unique. They may hold only letters, digits
                             // and underscores, so this gives "xterm_256color_C_UTF_8".
                             std::string n = std::string(info.param.term) + "_" + info.param.locale;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch))) ch = '_';
                             return n;
                         });

// ---- keys ----

using TerminalKeys = TerminalRun;

int barRow(const Capture& c) {
    for (int row : {10, 12, 14, 16})
        if (c.at(30, row).bg == 7) return row;
    return 0;
}

TEST_F(TerminalKeys, EveryEncodingMovesTheBarAndNothingElseLeaksThrough) {
    if (!haveTerminfo("xterm")) GTEST_SKIP() << "no terminfo entry for xterm";
    tmux_->start(paneScript("export TERM=xterm LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    // Each row is where the bar should stand after this step, counted from where the previous step
    // left it: it starts on 10, goes down to 12, then to 14. Reordering the steps means working
    // out the rows again.
    const struct {
        const char* what;
        std::string bytes;
        int row;
    } steps[] = {
        {"CSI down", "\x1b[B", 12},
        {"SS3 down", "\x1bOB", 14},
        {"CSI up", "\x1b[A", 12},
        {"keypad 8 in application mode", "\x1bOx", 10},
        {"keypad 2 in application mode", "\x1bOr", 12},
        {"ctrl down", "\x1b[1;5B", 14},
        {"VT220 up after F-keys and unknown sequences",
         "\x1b[11~\x1bOP\x1b[[A\x1b[15~\x1b[21~\x1b[24~\x1b[?1;2c\x1b[Z\x1b[2~\x1b[3~\x1b[A", 12},
        {"Linux-console F5 then down", "\x1b[[E\x1b[B", 14},
    };
    for (const auto& s : steps) {
        tmux_->send(s.bytes);
        EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == s.row; }, 2000ms))
            << s.what << ": bar on row " << barRow(tmux_->capture());
    }
    // An unwanted quit prompt could appear late, since a lone Escape is held back for a while;
    // checking at once might miss it.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture())) << "a sequence was taken for Escape";
    tmux_->send("\x1b[6~");  // PgDn opens the quit prompt
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

TEST_F(TerminalKeys, EscapeActsAtOnce) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    // The wait is longer than the 700 ms allowed, so a slow prompt is reported with its measured
    // time rather than as a prompt that never came.
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 3000ms));
    EXPECT_LT(Clock::now() - sent, 700ms) << "ncurses' own delay of a second is far too slow";
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
}

TEST_F(TerminalKeys, UsersEscapeDelayIsHonoured) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8 ESCDELAY=1500"));
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    // Looks 500 ms before the 1500 ms set in ESCDELAY runs out. The moment is counted from the
    // sending, so time spent in tmux commands does not push it later.
    std::this_thread::sleep_until(sent + 1000ms);
    EXPECT_FALSE(quitPromptShown(tmux_->capture()));
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 4000ms));
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
}

// ---- size ----

using TerminalSize = TerminalRun;

TEST_F(TerminalSize, TooSmallWaitsThenComesBackExactly) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    // The raw text holds the colour sequences too, so the comparison at the end covers looks as
    // well as letters.
    const std::string before = tmux_->capture().raw;

    tmux_->resize(60, 20);
    ASSERT_TRUE(waitUntil([&] {
        const Capture c = tmux_->capture();
        return c.row(1).find("80x25") != std::string::npos && c.row(1).find("60x20") != std::string::npos;
    })) << tmux_->capture().raw;
    const Capture small = tmux_->capture();
    for (int y = 2; y <= 20; ++y) EXPECT_EQ(small.text(1, y, 60), std::string(60, ' ')) << "row " << y;
    // Keys that would open the quit prompt, or move the bar, must do nothing now.
    tmux_->send("\x1b");
    tmux_->send("q");
    tmux_->send("\x1b[B");
    // Lets the program read the keys while the terminal is still too small; otherwise they could
    // be handled after the resize and act.
    std::this_thread::sleep_for(300ms);

    tmux_->resize(100, 30);  // centred in a larger terminal
    // The spare 20 columns and 5 rows put the 80x25 picture 10 columns right and 2 rows down: the
    // title moves from (25,1) to (35,3), and "Main Menu" from (36,8) to (46,10).
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(35, 3, 30) == "VX Configuration Program v1.05"; }))
        << tmux_->capture().raw;
    EXPECT_EQ(tmux_->capture().text(46, 10, 9), "Main Menu");

    tmux_->resize(80, 25);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().raw == before; })) << tmux_->capture().raw;
    tmux_->send("\x1b[B");  // keys act again
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture()) == 12; }));
    quitWithoutSaving();
}

// ---- every way out ----

using TerminalEnd = TerminalRun;

TEST_F(TerminalEnd, StandardInputAndOutputRedirected) {
    // With input from /dev/null and output in a file, the menu can appear and answer keys only if
    // the program reaches the terminal by another way.
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8", "< /dev/null > stdout.txt 2> stderr.txt"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    quitWithoutSaving();
    EXPECT_EQ(slurp(file("stdout.txt")), "");
    expectTerminalRestored();
}

TEST_F(TerminalEnd, TerminalItCannotDriveIsRefusedCleanly) {
    const struct {
        const char* setup;
        const char* message;
    } cases[] = {
        {"export TERM=no-such-terminal", "unknown terminal type \"no-such-terminal\""},
        {"unset TERM", "TERM is not set"},
        {"export TERM=dumb", "cannot place the cursor"},
    };
    for (const auto& c : cases) {
        // All cases share one directory, so files left by the previous case would satisfy the
        // waits below before this one has finished.
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        Tmux tmux(dir_.string());
        tmux.start(paneScript(c.setup));
        ASSERT_TRUE(waitForStatus()) << c.setup;
        EXPECT_EQ(status(), "1\n") << c.setup;
        const std::string err = slurp(file("stderr.txt"));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.setup << ": " << err;
        // Exactly one newline: the refusal is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.after")).empty(); }));
        EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before"))) << c.setup;
    }
}

struct SignalCase {
    int sig;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class SignalDuringMenu : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringMenu, EndsRestoresAndWritesNothing) {
    const std::string config = defaultConfig();
    ASSERT_EQ(config.size(), 271u);
    test::TempDir::write(file("VX.CFG"), config);
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    // Counted once the menu is up, when the script and the files made on the way there already
    // exist.
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_), {});
    ASSERT_EQ(kill(pid(), GetParam().sig), 0);
    const auto sent = Clock::now();
    ASSERT_TRUE(waitForStatus());
    EXPECT_LT(Clock::now() - sent, 1000ms);
    // A shell reports a child ended by signal n as 128 + n, so SIGTERM, 15, gives "143".
    EXPECT_EQ(status(), std::to_string(128 + GetParam().sig) + "\n") << "the shell must see the signal";
    EXPECT_EQ(slurp(file("VX.CFG")), config);
    // Must come before the files are counted again, since it waits for stty.after, one of the two
    // new ones.
    expectTerminalRestored();
    // status and stty.after are the only files made since the menu came up
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), filesBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringMenu,
                         ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"},
                                           SignalCase{SIGINT, "INT"}, SignalCase{SIGQUIT, "QUIT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// utime + stime in clock ticks, or -1 once the process has ended (gone, or a zombie).
long cpuTicks(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may itself hold spaces or a ')', so the fields are counted from the
    // last one. Skipping ") " lands on field 3, the state; after ten more come utime and stime,
    // fields 14 and 15.
    const size_t close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") return -1;
    std::string skip;
    for (int i = 0; i < 10; ++i) fields >> skip;  // fields 4-13
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

// Watches the process after the pane is killed: it must end within a second, and
// use next to no CPU while it still runs.
void expectEndsQuietlyAfterKill(Tmux& tmux, pid_t pid) {
    const long idleStart = cpuTicks(pid);
    ASSERT_GE(idleStart, 0);
    std::this_thread::sleep_for(500ms);
    const long idleEnd = cpuTicks(pid);
    // At the usual 100 ticks a second, 5 ticks is 50 ms of CPU in the half second watched, which a
    // busy loop would far exceed.
    EXPECT_LE(idleEnd - idleStart, 5) << "CPU used while waiting for a key";
    tmux.cmd("kill-pane");
    const auto killed = Clock::now();
    long last = idleEnd;
    while (Clock::now() - killed < 3000ms) {
        const long t = cpuTicks(pid);
        if (t < 0) break;
        // Keeps the latest reading, because the count can no longer be had once the process has
        // ended.
        last = t;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(Clock::now() - killed, 1000ms) << "still running after the terminal closed";
    EXPECT_LE(last - idleEnd, 10) << "CPU used after the terminal closed";
}

TEST_F(TerminalEnd, KilledPaneEndsTheProcess) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
}

TEST_F(TerminalEnd, KilledPaneEndsTheProcessEvenWithHangUpIgnored) {
    // As under nohup: the hang-up stays ignored, so only the dead terminal can end it.
    tmux_->start(paneScript("trap '' HUP\nexport TERM=xterm-256color LC_ALL=C.UTF-8", "2> stderr.txt", ""));
    ASSERT_TRUE(waitForMenu());
    expectEndsQuietlyAfterKill(*tmux_, pid());
    // The pane's shell ignores the hang-up as well, and the program inherits that through exec, so
    // the shell outlives the pane and can still write the status.
    ASSERT_TRUE(waitForStatus());
    EXPECT_NE(status(), "0\n");
    EXPECT_LT(std::atoi(status().c_str()), 128) << "ended by its own exit, not a signal";
}

}  // namespace
}  // namespace doduv
