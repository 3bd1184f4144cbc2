// The shared tmux harness: running tmux, reading capture-pane -e -p into cells through
// the terminal model, and the TerminalRun fixture's directory, settings file and ways to
// end a run.
#include "support/tmux_harness.h"

#include <locale.h>
#include <signal.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/harness.h"
#include "support/skip.h"
#include "support/terminal_model.h"

namespace doduv::test {

// Runs the command through popen, so it is parsed by sh. The exit status is dropped and a failed
// popen gives an empty string; callers that need the status append "&& echo yes" and compare the
// text.
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        // fread returns 0 at the end of the output, which ends the loop. Appending by length keeps
        // any NUL bytes.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string hexBytes(const std::string& bytes) {
    std::string s;
    char hex[4];
    for (const char c : bytes) {
        // The cast to uint8_t stops a byte from 0x80 up being sign-extended to eight digits. The
        // four-byte buffer holds exactly the space, two digits and the NUL.
        std::snprintf(hex, sizeof hex, "%s%02x", s.empty() ? "" : " ", unsigned(uint8_t(c)));
        s += hex;
    }
    return s;
}

// A missing file reads as an empty string, the same as an empty one; callers that poll for a file
// rely on getting no error.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Coordinates are 1-based. Outside the captured rows the result is a default blank cell, static so
// that the returned reference stays valid.
const TermCell& Capture::at(int x, int y) const {
    static const TermCell beyondTheEnd;  // tmux leaves out cleared cells at a row's end
    if (y < 1 || y > int(rows.size()) || x < 1 || x > int(rows[size_t(y - 1)].size())) return beyondTheEnd;
    return rows[size_t(y - 1)][size_t(x - 1)];
}

// For a line-drawing cell this yields its letter, not the box glyph: a corner drawn through the
// set reads as "l".
std::string Capture::text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += at(x + i, y).glyph;
    return s;
}

namespace {

// Splits UTF-8 by the lead byte alone, one entry for each code point: 0xe2 starts a three-byte
// glyph. The input must be well-formed; substr only keeps a sequence cut short at the end from
// reading past it.
std::vector<std::string> glyphsOf(const std::string& row) {
    std::vector<std::string> glyphs;
    for (size_t i = 0; i < row.size();) {
        const auto b = uint8_t(row[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        glyphs.push_back(row.substr(i, len));
        i += len;
    }
    return glyphs;
}

}  // namespace

bool Capture::shows(int x, int y, const std::string& utf8) const {
    // The width is counted in glyphs, not bytes: a double corner and a double line take six bytes
    // but two cells.
    return text(x, y, int(glyphsOf(utf8).size())) == utf8;
}

std::string Capture::rawRow(int y) const {
    size_t from = 0;
    // Steps over y - 1 line ends, so row 3 starts after the second. A row past the end gives an
    // empty string, and a last row without a line end is returned up to the end of the text.
    for (int i = 1; i < y && from != std::string::npos; ++i) {
        from = raw.find('\n', from);
        if (from != std::string::npos) ++from;
    }
    if (from == std::string::npos) return "";
    return raw.substr(from, raw.find('\n', from) - from);
}

// The result has exactly height lines of width cells, blanks filling what the capture lacks, so
// two blocks of one size compare line by line.
std::string Capture::block(int x, int y, int width, int height) const {
    std::string s;
    for (int row = y; row < y + height; ++row) s += text(x, row, width) + "\n";
    return s;
}

bool sameLook(const TermCell& a, const TermCell& b) {
    // acs must be compared as well as the glyph, since a plain "q" and a horizontal line from the
    // line-drawing set both hold the letter q.
    if (a.glyph != b.glyph || a.acs != b.acs || a.bg != b.bg || a.reverse != b.reverse) return false;
    return a.glyph == " " || (a.fg == b.fg && a.bold == b.bold && a.blink == b.blink);
}

std::string firstDifference(const Capture& a, const Capture& b, int skipRow) {
    // Rows count from 1, so the default skipRow of 0 leaves none out.
    return firstDifferenceIn(a, b, 80, 25, [skipRow](int, int y) { return y == skipRow; });
}

std::string firstDifferenceIn(const Capture& a, const Capture& b, int cols, int rows,
                              const std::function<bool(int x, int y)>& skip) {
    // Cells are read through at, so captures whose rows differ in number or length still compare,
    // absent cells counting as blanks.
    for (int y = 1; y <= rows; ++y)
        for (int x = 1; x <= cols; ++x)
            if (!(skip && skip(x, y)) && !sameLook(a.at(x, y), b.at(x, y)))
                return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return "";
}

// capture-pane -e writes each row as its glyphs with SGR before every change of pen (the
// pen carried from cell to cell and row to row) and SO and SI around cells of the
// line-drawing set. The terminal model reads that as a terminal would, each row placed at
// its start and SO shifting to G1, the line-drawing set.
Capture parseCapture(const std::string& raw) {
    std::vector<std::string_view> lines;
    // A last line without a line end is kept, and a final line end adds no empty row: "a\nb" and
    // "a\nb\n" both give two lines.
    for (size_t from = 0; from < raw.size();) {
        const size_t end = std::min(raw.find('\n', from), raw.size());
        lines.push_back(std::string_view(raw).substr(from, end - from));
        from = end + 1;
    }
    size_t widest = 1;  // in bytes, so no row is cut: a glyph takes at least one
    for (std::string_view line : lines) widest = std::max(widest, line.size());
    // The size is at least 1 by 1 even for an empty capture, which then yields no rows. Deferred
    // wrap stays on by default, so a last row as wide as the model does not scroll the screen when
    // its last cell is filled.
    TerminalModel model(int(widest), std::max(1, int(lines.size())), false);
    // Designates the line-drawing set as G1 before any row is fed; without it SO would shift to
    // plain ASCII and the letters would not be marked as drawn.
    model.feed("\x1b)0");
    for (size_t r = 0; r < lines.size(); ++r) {
        // With the column left out the cursor goes to column 1. The pen is deliberately not reset
        // here, because a row can rely on colours set in an earlier one.
        model.feed("\x1b[" + std::to_string(r + 1) + "H");
        model.feed(lines[r]);
    }
    Capture c;
    c.raw = raw;
    for (size_t r = 0; r < lines.size(); ++r) {
        std::vector<TermCell>& row = c.rows.emplace_back();
        // Every row gets the same number of cells. As widest counts bytes, escape sequences
        // included, there are usually more cells than pane columns, the extra ones being the
        // model's blanks.
        for (size_t col = 0; col < widest; ++col) {
            const ModelCell& m = model.at(int(r), int(col));
            TermCell& cell = row.emplace_back();
            cell.acs = m.lineDrawing != 0;
            cell.glyph = cell.acs ? std::string(1, m.lineDrawing) : model.text(int(r), int(col), 1);
            cell.fg = m.fg, cell.bg = m.bg;
            cell.bold = m.bold, cell.blink = m.blink, cell.reverse = m.reverse;
        }
    }
    return c;
}

bool haveTmux() { return !shell("command -v tmux").empty(); }

// Traces a trivial command without recording calls: the answer is yes only if strace both exists
// and could attach.
bool straceCanTrace() { return shell("strace -o /dev/null -e trace=none true 2>/dev/null && echo yes") == "yes\n"; }

// The system's tools are found even while a TempDir has emptied PATH (so that the program
// finds no VX.CFG along it): a check that cannot run must not answer no.
const std::string withSystemPath = "PATH=\"${PATH:+$PATH:}/usr/bin:/bin\"; ";

bool haveTerminfo(const std::string& term) {
    return shell(withSystemPath + "infocmp " + term + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

bool haveCapability(const std::string& term, const std::string& cap) {
    // infocmp -1 prints one indented capability a line. Anchoring the name at the start and
    // requiring "=" or "," after it keeps a longer name from matching; numeric capabilities,
    // written with "#", are not found. The pipeline's status is that of grep.
    return shell(withSystemPath + "infocmp -1 " + term + " | grep -q '^[[:space:]]*" + cap + "[=,]' && echo yes") ==
           "yes\n";
}

// Only prepares the socket's folder and name; no server runs until start. The static counter gives
// each object in this process its own name.
Tmux::Tmux(const std::string& dir) : dir_(dir) {
    static int counter = 0;
    const std::string name = "tmux-" + std::to_string(counter++);
    // Beside the test's folder, not in it, where the tests list what the program left. A
    // socket's name must fit in sockaddr_un.
    const std::string base = temporaryBase();
    // The X's stand for the random suffix of the folder. Strict less-than leaves room for the
    // closing NUL: with a 108-byte sun_path and "tmux-0", 26 + 6 characters are added, so a base
    // of up to 75 fits. A longer one falls back to /tmp.
    const bool fits =
        base.size() + std::strlen("/doduv-tmux-socket-XXXXXX/") + name.size() < sizeof(sockaddr_un::sun_path);
    socketDir_ = std::make_unique<ScratchDir>("doduv-tmux-socket", 0700, fits ? base : "/tmp");
    socket_ = socketDir_->path() + "/" + name;
    // Entered before any server exists. reaped_ is the last member, so it is destroyed first,
    // after the destructor's body has run and before the socket's folder is released.
    reaped_.emplace_back(Reaped::Kind::tmuxServer, socket_);
}

Tmux::~Tmux() {
    // Panes go before the server, while the processes recorded by start can still lead to their
    // children; a child that left the session could outlive kill-server.
    for (const ProcessId& pane : panes_) endProcessTree(pane);
    cmd("kill-server");
    // The server gets waitUntil's default five seconds to leave by itself before it is ended by
    // force. The pid is 0 when start never ran, and then there is nothing to wait for.
    if (server_.pid > 0 && !waitUntil([&] { return !running(server_); })) endProcessTree(server_);
    unlink(socket_.c_str());
}

// Standard error is merged in, so a tmux error comes back as text in place of the answer. args
// goes to the shell as it stands: the caller does any quoting.
std::string Tmux::cmd(const std::string& args) const {
    return shell("tmux -S " + shellQuoted(socket_) + " " + args + " 2>&1");
}

void Tmux::start(const std::string& script, int width, int height) {
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the pane's shell opens it.
    std::ofstream(dir_ + "/run.sh") << script;
    // -f /dev/null keeps the user's tmux settings out, -u forces UTF-8, and -d needs no terminal
    // to attach to.
    shell("cd " + shellQuoted(dir_) + " && LC_ALL=C.UTF-8 SHELL=/bin/sh tmux -u -S " + shellQuoted(socket_) +
          " -f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
          " 'sh run.sh' 2>&1");
    // A later start adds a session to the same server, so the pid is asked for only while it is
    // unset.
    if (server_.pid == 0) server_ = processId(pid_t(std::atoi(display("#{pid}").c_str())));
    // Lists the panes of all sessions and adds only those not yet known, so calling start again
    // does not record a pane twice. Reading stops at the first word that is not a number, such as
    // an error text.
    std::istringstream panes(cmd("list-panes -a -F '#{pane_pid}'"));
    for (pid_t pane; panes >> pane;)
        if (pane > 0 && std::none_of(panes_.begin(), panes_.end(), [&](const ProcessId& p) { return p.pid == pane; })) {
            panes_.push_back(processId(pane));
            reaped_.push_back(Reaped::tree(panes_.back()));
        }
}

// -N keeps the spaces at the end of a row, which may carry a background colour.
Capture Tmux::capture() const { return parseCapture(cmd("capture-pane -e -p -N")); }

// Compares the raw text, so a change of colour alone also counts as still painting. After two
// seconds of constant change the latest capture is returned without any failure.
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

// The single quotes keep the shell from reading # and braces in the format, which must itself hold
// no single quote. Only the one line end tmux adds is removed.
std::string Tmux::display(const std::string& format) const {
    std::string s = cmd("display-message -p '" + format + "'");
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void Tmux::send(const std::string& bytes) const { cmd("send-keys -H " + hexBytes(bytes)); }

void Tmux::resize(int width, int height) const {
    cmd("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

// With -o, tmux opens a pipe only if the pane has none and otherwise closes the existing one, so
// call this once for a pane: a second call would end the recording.
void Tmux::recordOutput(const std::string& path) const { cmd("pipe-pane -o 'cat >> " + path + "'"); }

// done is called about every 20 ms and must bear repetition. The last call after the deadline
// catches a condition met during the final sleep, and means even a zero limit tests once.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

std::string paneScript(const std::string& setup, const std::string& redirections, const std::string& after,
                       const std::string& prefix) {
    // The inner sh writes its own pid and then execs, which keeps the pid, so the file names the
    // program itself. The word sh after the script fills $0, leaving the prefix and binary for
    // "$@". The status must be saved by the very next command, before $? changes.
    return setup + "\nstty -g > stty.before\nsh -c 'echo $$ > pid; exec \"$@\"' sh " + prefix + " " +
           std::string(DODUV_BINARY) + " " + redirections + "\necho $? > status\n" + after + "\n";
}

std::string defaultConfig() {
    std::string s =
        "v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n";
    for (int i = 0; i < 8; ++i) s += "99999\r\n";
    for (int i = 1; i <= 30; ++i) s += std::string("\r\n") + (i == 1 ? "13" : "0") + "\r\n";
    return s;
}

std::string defaultConfigWith(const std::vector<std::pair<int, std::string>>& lines) {
    std::vector<std::string> rows;
    const std::string fresh = defaultConfig();
    for (size_t from = 0, end; (end = fresh.find("\r\n", from)) != std::string::npos; from = end + 2)
        rows.push_back(fresh.substr(from, end - from));
    // Line numbers start at 1; one outside the file makes at throw instead of passing unnoticed.
    // If a line is given twice, the later text wins.
    for (const auto& [line, text] : lines) rows.at(size_t(line - 1)) = text;
    std::string s;
    for (const std::string& row : rows) s += row + "\r\n";
    return s;
}

// Both texts must stand in place, so a menu of which only the title has been painted does not
// count.
bool menuShown(const Capture& c) { return c.text(36, 8, 9) == "Main Menu" && c.text(35, 10, 11) == "VX Defaults"; }
std::string sgrPress(int code, int x, int y) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x) + ";" + std::to_string(y) + "M";
}
std::string sgrRelease(int code, int x, int y) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x) + ";" + std::to_string(y) + "m";
}
// sgrPress(0, 10, 5) sends its numbers as decimal text, while x10 with the same values ends in
// three raw bytes: 32, 42 and 37.
std::string x10(int code, int x, int y) { return {'\x1b', '[', 'M', char(32 + code), char(32 + x), char(32 + y)}; }

namespace {

// A string strace wrote with -xx from its opening quote on: every byte as \xNN.
std::string hexString(const std::string& line, size_t quote) {
    std::string bytes;
    // Each byte takes four characters. The walk ends at the closing quote, which cannot be
    // mistaken for data because a quote in the data is written as \x22.
    for (size_t i = quote + 1; i + 3 < line.size() && line.compare(i, 2, "\\x") == 0; i += 4)
        bytes += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
    return bytes;
}

}  // namespace

std::vector<std::string> terminalReads(const std::string& trace) {
    std::vector<std::string> reads;
    std::string fd;  // "3" once /dev/tty is open on 3
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const size_t quote = line.find('"'), result = line.rfind(" = ");
        // Calls without a quoted string or a result carry no data and are passed over. A read that
        // returned 0 shows an empty string and does add an empty entry.
        if (quote == std::string::npos || result == std::string::npos) continue;
        // A result of 3 makes fd "3"; a failed open, -1, has no leading digit, so fd becomes empty
        // and later reads are ignored. The comma in the read test keeps 3 from matching 30.
        if (line.rfind("openat(", 0) == 0 && hexString(line, quote) == "/dev/tty")
            fd = line.substr(result + 3, line.find_first_not_of("0123456789", result + 3) - result - 3);
        else if (!fd.empty() && line.rfind("read(" + fd + ", ", 0) == 0)
            reads.push_back(hexString(line, quote));
    }
    return reads;
}

bool quitPromptShown(const Capture& c) { return c.text(34, 13, 13) == "Save Changes?"; }

int ansiOf(Color c) {
    // PC colours hold blue in bit 0 and red in bit 2, ANSI the reverse, so the table swaps these
    // two bits and keeps the bright bit: 1 becomes 4, 6 becomes 3, 9 becomes 12.
    static const int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[c];
}

Look lookOf(Palette p, Color fg, Color bg) {
    switch (p) {
        case Palette::colors16: return {ansiOf(fg), ansiOf(bg), false, false};
        // With eight colours a bright foreground is its dark one in bold: 14 becomes 6, then ANSI
        // 3, with bold set.
        case Palette::colors8: return {ansiOf(Color(fg & 7)), ansiOf(bg), fg >= 8, false};
        case Palette::mono: break;
    }
    // Without colour only two differences survive: bright ink as bold, and a light grey background
    // as reverse. Other backgrounds all look the same here.
    return {-1, -1, fg >= 8, bg == lightGrey};
}

// Judges each row by the background and reverse of its cell in column 30 alone, and returns the
// first that matches.
int barRow(const Capture& c, Palette p) {
    const Look bar = lookOf(p, black, lightGrey);
    for (int row : {10, 12, 14, 16})
        if (c.at(30, row).bg == bar.bg && c.at(30, row).reverse == bar.reverse) return row;
    return 0;
}

// The checks are not fatal, so one call can report several mismatches of a cell. Blink is not
// compared; a cell of the line-drawing set must be given by its letter.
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

namespace {

bool looksLike(const TermCell& cell, uint8_t attribute, Palette p) {
    // Bit 7 is blink, so the background has only three bits: 0x9e is foreground 14 on background
    // 1, blinking.
    const Look want = lookOf(p, Color(attribute & 0x0f), Color((attribute >> 4) & 0x07));
    if (cell.bg != want.bg || cell.reverse != want.reverse) return false;
    const bool blink = (attribute & 0x80) != 0;
    return cell.glyph == " " || (cell.fg == want.fg && cell.bold == want.bold && cell.blink == blink);
}

}  // namespace

std::string joinRows(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& row : rows) s += row + "\n";
    return s;
}

// The line-drawing set has single lines only, so double and single box glyphs map to the same
// letter: a double corner and line become "lq". Glyphs not in the table pass through unchanged.
std::vector<std::string> inLineDrawingSet(const std::vector<std::string>& rows) {
    // clang-format off
    static const std::vector<std::pair<std::string, std::string>> acs = {
        {"\u2592", "a"}, {"\u2588", "0"},
        {"\u2554", "l"}, {"\u250C", "l"}, {"\u2557", "k"}, {"\u2510", "k"},
        {"\u255A", "m"}, {"\u2514", "m"}, {"\u255D", "j"}, {"\u2518", "j"},
        {"\u2550", "q"}, {"\u2500", "q"}, {"\u2551", "x"}, {"\u2502", "x"},
        {"\u252C", "w"}, {"\u2534", "v"},
    };
    // clang-format on
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        std::string line;
        for (const std::string& g : glyphsOf(row)) {
            auto it = std::find_if(acs.begin(), acs.end(), [&](const auto& a) { return a.first == g; });
            line += it == acs.end() ? g : it->second;
        }
        out.push_back(line);
    }
    return out;
}

std::string inksOf(const Capture& c, int x, int y, const std::vector<std::string>& expected, Palette p,
                   const Legend& legend) {
    std::vector<std::string> rows;
    for (size_t r = 0; r < expected.size(); ++r) {
        std::string line;
        // Ink rows hold one byte for each cell, unlike glyph rows, so the byte index is also the
        // column offset.
        for (size_t i = 0; i < expected[r].size(); ++i) {
            if (expected[r][i] == '.') {  // not checked here
                line += '.';
                continue;
            }
            const TermCell& cell = c.at(x + int(i), y + int(r));
            // The expected letter is tried before the whole legend because several attributes can
            // look alike, on a blank or in mono. Taking the first match at once would report
            // differences nobody can see.
            const auto wanted = std::find_if(legend.begin(), legend.end(),
                                             [&](const auto& ink) { return ink.first == expected[r][i]; });
            if (wanted != legend.end() && looksLike(cell, wanted->second, p)) {
                line += wanted->first;
                continue;
            }
            const auto seen = std::find_if(legend.begin(), legend.end(),
                                           [&](const auto& ink) { return looksLike(cell, ink.second, p); });
            line += seen == legend.end() ? '?' : seen->first;
        }
        rows.push_back(line);
    }
    return joinRows(rows);
}

namespace {

// The rows of two equally long texts that differ, each with what was wanted and what was seen.
std::string differingRows(const std::string& want, const std::string& seen, int firstRow) {
    std::istringstream w(want), s(seen);
    std::string out, wantRow, seenRow;
    // Numbering starts at firstRow, so the report names rows of the screen, not of the block. Only
    // as many rows as were wanted are compared.
    for (int row = firstRow; std::getline(w, wantRow); ++row) {
        if (!std::getline(s, seenRow)) seenRow = "(missing)";
        if (wantRow != seenRow)
            out += "  row " + std::to_string(row) + "\n    want: " + wantRow + "\n    seen: " + seenRow + "\n";
    }
    return out;
}

}  // namespace

void expectFrame(const Capture& c, int x, int y, const std::vector<std::string>& glyphs,
                 const std::vector<std::string>& inks, Palette p, const Legend& legend) {
    // The first row sets the width for the whole block, so all rows must have the same number of
    // glyphs.
    const int width = glyphs.empty() ? 0 : int(glyphsOf(glyphs[0]).size());
    const std::string where = "the block at (" + std::to_string(x) + "," + std::to_string(y) + ")";
    const std::string glyphDiff = differingRows(joinRows(glyphs), c.block(x, y, width, int(glyphs.size())), y);
    // Not fatal, so a wrong glyph does not hide the ink differences reported below.
    if (!glyphDiff.empty()) ADD_FAILURE() << "glyphs of " << where << " differ:\n" << glyphDiff;
    if (inks.empty()) return;
    const std::string inkDiff = differingRows(joinRows(inks), inksOf(c, x, y, inks, p, legend), y);
    if (!inkDiff.empty()) ADD_FAILURE() << "inks of " << where << " differ:\n" << inkDiff;
}

std::vector<std::string> overlay(std::vector<std::string> under, int x, int y, const std::vector<std::string>& over) {
    for (size_t r = 0; r < over.size(); ++r) {
        std::string& row = under.at(size_t(y - 1) + r);
        // Both rows are split into glyphs first, since a box glyph of three bytes must replace one
        // cell, whatever the byte length of what it covers. at throws if the window runs off the
        // screen.
        std::vector<std::string> cells = glyphsOf(row);
        const std::vector<std::string> top = glyphsOf(over[r]);
        for (size_t i = 0; i < top.size(); ++i) cells.at(size_t(x - 1) + i) = top[i];
        row.clear();
        for (const std::string& g : cells) row += g;
    }
    return under;
}

TermScreen TermScreen::with(int x, int y, const std::vector<std::string>& windowGlyphs,
                            const std::vector<std::string>& windowInks) const {
    // With no window inks, overlay changes nothing and the inks below stay.
    return {overlay(glyphs, x, y, windowGlyphs), overlay(inks, x, y, windowInks)};
}

TermScreen TermScreen::withShadow(int x1, int y1, int x2, int y2, char shadowInk) const {
    TermScreen s = *this;
    // Index y2 is the row below the box. For a box from (10, 5) to (20, 8) this inks columns 12 to
    // 22 of row 9, and the next loop columns 21 and 22 of rows 6 to 8.
    for (int x = x1 + 2; x <= x2 + 2; ++x) s.inks.at(size_t(y2)).at(size_t(x - 1)) = shadowInk;
    for (int y = y1 + 1; y <= y2; ++y)
        for (int x : {x2 + 1, x2 + 2}) s.inks.at(size_t(y - 1)).at(size_t(x - 1)) = shadowInk;
    return s;
}

TermScreen TermScreen::inked(int x, int y, const std::string& letters) const {
    TermScreen s = *this;
    // The letters must fit in the rest of the row, as replace would otherwise lengthen it.
    s.inks.at(size_t(y - 1)).replace(size_t(x - 1), letters.size(), letters);
    return s;
}

void expectScreen(const Capture& c, const TermScreen& want, Palette p, const Legend& legend) {
    expectFrame(c, 1, 1, want.glyphs, want.inks, p, legend);
}

std::string repeat(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

char processState(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or a ")", so the last one
    // is sought; the state letter follows it after one space.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool processEnded(pid_t pid) {
    const char state = processState(pid);
    return state == 0 || state == 'Z';
}

long cpuTicks(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") return -1;
    std::string skip;
    // The state is field 3, so after skipping ten more fields the next two are utime (14) and
    // stime (15).
    for (int i = 0; i < 10; ++i) fields >> skip;  // fields 4-13
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

ProcessIo processIo(pid_t pid) {
    ProcessIo io;
    std::istringstream lines(slurp("/proc/" + std::to_string(pid) + "/io"));
    std::string name;
    long long value = 0;
    // Each line is a name with its colon and a number, read as a pair. If the file cannot be read
    // the loop never runs and the fields keep their -1.
    while (lines >> name >> value) {
        if (name == "syscr:") io.readCalls = value;
        if (name == "syscw:") io.writeCalls = value;
        if (name == "wchar:") io.bytesWritten = value;
    }
    return io;
}

int bellsIn(const std::string& output) {
    int bells = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output.compare(i, 2, "\x1b]") == 0) {
            const size_t end = output.find_first_of("\a\x1b", i + 2);  // BEL or ESC \ ends it
            if (end == std::string::npos) break;
            // Resuming at the terminator lets the loop step past it, so a BEL that closes a title
            // is not counted: a title ended by BEL and then one more BEL gives 1. A string without
            // an end stops the count.
            i = end;
        } else if (output[i] == '\a') {
            ++bells;
        }
    }
    return bells;
}

void TerminalRun::SetUp() {
    if (!haveTmux()) DODUV_SKIP("tmux is not installed");
    if (shell("command -v infocmp").empty()) DODUV_SKIP("infocmp is not installed");
    // Only asks whether the locale exists; the test process keeps its own locale.
    if (locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
        freelocale(l);
    else
        DODUV_SKIP("no C.UTF-8 locale");
    scratch_ = std::make_unique<ScratchDir>("doduv-tmux", 0755);
    dir_ = scratch_->path();
    // A settings file, so the run goes straight to the main menu without the new-file notice.
    TempDir::write(file("VX.CFG"), defaultConfig());
    tmux_ = std::make_unique<Tmux>(dir_);
}

void TerminalRun::TearDown() {
    // The order matters: this ends the processes that may still write in the directory before the
    // directory is released. Both resets do nothing after a skip in SetUp.
    tmux_.reset();
    scratch_.reset();
}

// Gives 0 until the pane's shell has written the file, so wait for the program to be up before
// using it.
pid_t TerminalRun::pid() const { return pid_t(std::atoi(slurp(file("pid")).c_str())); }

// DODUV_SKIP returns from a void function, hence the lambda.
bool TerminalRun::startProgram(const std::string& term, const std::string& env, const std::string& redirections) {
    if (!haveTerminfo(term)) {
        [&] { DODUV_SKIP("no terminfo entry for " << term); }();
        return false;
    }
    term_ = term;
    tmux_->start(paneScript("export TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env, redirections));
    return true;
}

bool TerminalRun::startShell(const std::string& term, const std::string& env) {
    if (shell("command -v bash").empty()) {
        [&] { DODUV_SKIP("bash is not installed"); }();
        return false;
    }
    term_ = term;
    // env -i and the two --no options keep the user's environment and start-up files from changing
    // the prompt, which the wait below recognises by its "$". exec makes bash the pane's own
    // process, and -i gives it job control.
    tmux_->start("exec env -i PATH=/usr/bin:/bin HOME=" + dir_.string() + " TERM=" + term + " LC_ALL=C.UTF-8 " + env +
                 " PS1='$ ' bash --norc --noprofile -i\n");
    if (waitUntil([&] { return tmux_->capture().row(1).find('$') != std::string::npos; })) return true;
    [&] { FAIL() << "no prompt from bash:\n" << tmux_->capture().raw; }();
    return false;
}

void TerminalRun::runFromShell(const std::string& before, const std::string& after) {
    // before and after are joined without separators, so they bring their own, such as a closing
    // "; ". Here the binary is $0 of the inner sh, and the final carriage return is the Enter key.
    tmux_->send(before + "stty -g > stty.before; sh -c 'echo $$ > pid; exec \"$0\"' " + std::string(DODUV_BINARY) +
                " 2> stderr.txt" + after + "\r");
}

void TerminalRun::stopFromOutside(int sig) {
    const auto stops = [&] {
        const std::string raw = tmux_->capture().raw;
        size_t n = 0;
        for (size_t at = raw.find("Stopped"); at != std::string::npos; at = raw.find("Stopped", at + 1)) ++n;
        return n;
    };
    // Notices from earlier stops may still be on the pane, so the count is taken before the signal
    // and must then grow.
    const size_t stopsBefore = stops();
    ASSERT_EQ(kill(pid(), sig), 0);
    // The process can be stopped before bash has noticed, so its state and the shell's notice are
    // awaited one after the other.
    ASSERT_TRUE(waitUntil([&] { return processState(pid()) == 'T'; })) << "not stopped";
    ASSERT_TRUE(waitUntil([&] { return stops() > stopsBefore; })) << tmux_->capture().raw;
}

bool TerminalRun::waitForMenu() {
    const bool shown = waitUntil([&] { return menuShown(tmux_->capture()); });
    // The flag is read while the menu is up; expectTerminalRestored uses it later to tell a
    // restored cursor from one that was never hidden.
    if (shown) cursorOnMenu_ = tmux_->display("#{cursor_flag}");
    return shown;
}

Capture TerminalRun::waitForText(int x, int y, const std::string& text) {
    // Not fatal, so after a timeout the caller still gets the screen as it is.
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().shows(x, y, text); }))
        << "no \"" << text << "\" at (" << x << "," << y << "):\n"
        << tmux_->capture().block(1, 1, 80, 25);
    return tmux_->settledCapture();
}

std::string TerminalRun::waitForScreen(const Capture& before) {
    // The outcome is ignored on purpose: the settled capture below decides, so a match seen in the
    // middle of painting does not count.
    waitUntil([&] { return firstDifference(tmux_->capture(), before).empty(); });
    const Capture now = tmux_->settledCapture();
    const std::string at = firstDifference(now, before);
    return at.empty() ? "" : "differs first at " + at + ":\n" + now.block(1, 1, 80, 25);
}

Capture TerminalRun::menuWithBarOn(int row, Palette p) {
    EXPECT_TRUE(waitUntil([&] { return barRow(tmux_->capture(), p) == row; })) << tmux_->capture().block(1, 1, 80, 25);
    return tmux_->settledCapture();
}

bool TerminalRun::waitForStatus() {
    // The shell creates the file before echo writes to it, so existence alone could yield an empty
    // status.
    return waitUntil([&] { return exists("status") && !slurp(file("status")).empty(); });
}

void TerminalRun::quitWithoutSaving() {
    tmux_->send("\x1b");
    // The prompt must be up before the n is sent: an n straight after Escape could be read with it
    // as one key, or reach the menu instead.
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
}

void TerminalRun::expectModesAsBefore() {
    ASSERT_TRUE(waitUntil([&] { return exists("stty.after") && !slurp(file("stty.after")).empty(); }));
    EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before")));
}

void TerminalRun::expectTerminalRestored() {
    // A cursor that was never hidden would pass the check below for the wrong reason.
    if (!term_.empty() && !cursorOnMenu_.empty() && haveCapability(term_, "civis")) {
        EXPECT_EQ(cursorOnMenu_, "0") << "the cursor was not hidden on the menu";
    }
    // Comes first because it waits for stty.after, written once the program has ended; the flags
    // below would otherwise be read too early. A fatal failure inside it returns only from that
    // method, so the flags are still checked.
    expectModesAsBefore();
    EXPECT_EQ(tmux_->display("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag}"),
              "0 1 0 0 0");
}

}  // namespace doduv::test
