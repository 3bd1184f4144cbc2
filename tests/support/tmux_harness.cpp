// The shared tmux harness: running tmux, parsing capture-pane -e -p into cells, and
// the TerminalRun fixture's directory, settings file and ways to end a run.
#include "support/tmux_harness.h"

#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

const TermCell& Capture::at(int x, int y) const {
    static const TermCell beyondTheEnd;  // tmux leaves out cleared cells at a row's end
    if (y < 1 || y > int(rows.size()) || x < 1 || x > int(rows[size_t(y - 1)].size())) return beyondTheEnd;
    return rows[size_t(y - 1)][size_t(x - 1)];
}

std::string Capture::text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += at(x + i, y).glyph;
    return s;
}

bool sameLook(const TermCell& a, const TermCell& b) {
    if (a.glyph != b.glyph || a.acs != b.acs || a.bg != b.bg || a.reverse != b.reverse) return false;
    return a.glyph == " " || (a.fg == b.fg && a.bold == b.bold && a.blink == b.blink);
}

std::string firstDifference(const Capture& a, const Capture& b, int skipRow) {
    for (int y = 1; y <= 25; ++y) {
        if (y == skipRow) continue;
        for (int x = 1; x <= 80; ++x)
            if (!sameLook(a.at(x, y), b.at(x, y))) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
    return "";
}

namespace {

void applySgr(TermCell& pen, const std::string& params) {
    std::vector<int> p;
    std::stringstream ss(params);
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            const std::string g = pen.glyph;
            const bool acs = pen.acs;
            pen = TermCell{};
            pen.glyph = g, pen.acs = acs;
        } else if (v == 1)
            pen.bold = true;
        else if (v == 5)
            pen.blink = true;
        else if (v == 7)
            pen.reverse = true;
        else if (v == 22)
            pen.bold = false;
        else if (v == 25)
            pen.blink = false;
        else if (v == 27)
            pen.reverse = false;
        else if (v >= 30 && v <= 37)
            pen.fg = v - 30;
        else if (v >= 40 && v <= 47)
            pen.bg = v - 40;
        else if (v >= 90 && v <= 97)
            pen.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107)
            pen.bg = v - 100 + 8;
        else if (v == 39)
            pen.fg = -1;
        else if (v == 49)
            pen.bg = -1;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = p[i + 2];
            i += 2;
        }
    }
}

}  // namespace

// capture-pane -e carries the pen from cell to cell and line to line; SO and SI
// bracket cells of the line-drawing set.
Capture parseCapture(const std::string& raw) {
    Capture c;
    c.raw = raw;
    c.rows.emplace_back();
    TermCell pen;
    for (size_t i = 0; i < raw.size();) {
        const unsigned char b = uint8_t(raw[i]);
        if (b == 0x1b && i + 1 < raw.size() && raw[i + 1] == '[') {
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
            const size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            TermCell cell = pen;
            cell.glyph = raw.substr(i, len);
            c.rows.back().push_back(cell);
            i += len;
        }
    }
    return c;
}

bool haveTmux() { return !shell("command -v tmux").empty(); }

bool haveTerminfo(const std::string& term) {
    return shell("infocmp " + term + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

bool haveCapability(const std::string& term, const std::string& cap) {
    return shell("infocmp -1 " + term + " | grep -q '^[[:space:]]*" + cap + "[=,]' && echo yes") == "yes\n";
}

Tmux::Tmux(const std::string& dir) : dir_(dir) {
    static int counter = 0;
    socket_ = "doduv-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::string Tmux::cmd(const std::string& args) const { return shell("tmux -L " + socket_ + " " + args + " 2>&1"); }

void Tmux::start(const std::string& script, int width, int height) {
    std::ofstream(dir_ + "/run.sh") << script;
    shell("cd " + dir_ + " && LC_ALL=C.UTF-8 SHELL=/bin/sh tmux -u -L " + socket_ + " -f /dev/null new-session -d -x " +
          std::to_string(width) + " -y " + std::to_string(height) + " 'sh run.sh' 2>&1");
}

Capture Tmux::capture() const { return parseCapture(cmd("capture-pane -e -p -N")); }

Capture Tmux::settledCapture() const {
    Capture last = capture();
    const auto end = Clock::now() + 2000ms;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(40ms);
        Capture next = capture();
        if (next.raw == last.raw) return next;
        last = std::move(next);
    }
    return last;
}

std::string Tmux::display(const std::string& format) const {
    std::string s = cmd("display-message -p '" + format + "'");
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void Tmux::send(const std::string& bytes) const {
    std::string args = "send-keys -H";
    char hex[4];
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        std::snprintf(hex, sizeof hex, " %02x", b);
        args += hex;
    }
    cmd(args);
}

void Tmux::resize(int width, int height) const {
    cmd("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

std::string paneScript(const std::string& setup, const std::string& redirections, const std::string& after) {
    return setup + "\nstty -g > stty.before\nsh -c 'echo $$ > pid; exec \"$0\"' " + std::string(DODUV_BINARY) + " " +
           redirections + "\necho $? > status\n" + after + "\n";
}

std::string defaultConfig() {
    std::string s =
        "v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    for (int i = 1; i <= 30; ++i) s += std::string("\r\n") + (i == 1 ? "13" : "0") + "\r\n";
    return s;
}

bool menuShown(const Capture& c) { return c.text(36, 8, 9) == "Main Menu" && c.text(35, 10, 11) == "VX Defaults"; }
bool quitPromptShown(const Capture& c) { return c.text(34, 13, 13) == "Save Changes?"; }

int ansiOf(Color c) {
    static const int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[c];
}

Look lookOf(Palette p, Color fg, Color bg) {
    switch (p) {
        case Palette::colors16: return {ansiOf(fg), ansiOf(bg), false, false};
        case Palette::colors8: return {ansiOf(Color(fg & 7)), ansiOf(bg), fg >= 8, false};
        case Palette::mono: break;
    }
    return {-1, -1, fg >= 8, bg == lightGrey};
}

void expectCell(const Capture& c, int x, int y, const std::string& glyph, Palette p, Color fg, Color bg) {
    const TermCell& cell = c.at(x, y);
    const Look want = lookOf(p, fg, bg);
    const std::string where = "cell (" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(cell.glyph, glyph) << where;
    EXPECT_EQ(cell.bg, want.bg) << where;
    EXPECT_EQ(cell.reverse, want.reverse) << where;
    if (glyph != " ") {
        EXPECT_EQ(cell.fg, want.fg) << where;
        EXPECT_EQ(cell.bold, want.bold) << where;
    }
}

void TerminalRun::SetUp() {
    if (!haveTmux()) DODUV_SKIP("tmux is not installed");
    if (shell("command -v infocmp").empty()) DODUV_SKIP("infocmp is not installed");
    if (locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
        freelocale(l);
    else
        DODUV_SKIP("no C.UTF-8 locale");
    dir_ = std::filesystem::temp_directory_path() /
           ("doduv-tmux-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    // A settings file, so the run goes straight to the main menu without the new-file notice.
    TempDir::write(file("VX.CFG"), defaultConfig());
    tmux_ = std::make_unique<Tmux>(dir_);
}

void TerminalRun::TearDown() {
    tmux_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

pid_t TerminalRun::pid() const { return pid_t(std::atoi(slurp(file("pid")).c_str())); }

bool TerminalRun::waitForMenu() {
    return waitUntil([&] { return menuShown(tmux_->capture()); });
}

bool TerminalRun::waitForStatus() {
    return waitUntil([&] { return exists("status") && !slurp(file("status")).empty(); });
}

void TerminalRun::quitWithoutSaving() {
    tmux_->send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
}

void TerminalRun::expectTerminalRestored() {
    ASSERT_TRUE(waitUntil([&] { return exists("stty.after") && !slurp(file("stty.after")).empty(); }));
    EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before")));
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0");
}

}  // namespace doduv::test
