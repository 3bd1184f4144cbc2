// The one terminfo reader: setupterm once for the terminal in use, then every string,
// number and flag the program takes from the entry through the helpers below, each string
// expanded with tiparm and passed through tputs, so padding is resolved the way terminfo
// says. When setupterm fails, the places terminfo looks are tried by hand, so that an entry
// that cannot be opened (too many open files, no permission) is reported as that, not as a
// terminal type nobody knows.
#include "terminal/terminal_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <term.h>
#undef bell  // a terminfo capability macro, and a field of TerminalCaps
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/report_escaping.h"
#include "terminal/key_decoder.h"

namespace doduv {

namespace {

std::string* tputsTarget = nullptr;
extern "C" int appendToTarget(int c) {
    tputsTarget->push_back(char(c));
    return c;
}

// A string of the entry's, or made from one, with its padding resolved; empty for none.
std::string padded(const char* s) {
    std::string out;
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
    // Only a $<...> delay is anything but its own bytes to tputs.
    if (std::strstr(s, "$<") == nullptr) return out.assign(s);
    tputsTarget = &out;
    tputs(s, 1, appendToTarget);
    tputsTarget = nullptr;
    return out;
}

const char* stringCap(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string fixed(const char* name) { return padded(stringCap(name)); }

// A parameterised string that takes count numbers, or nullptr.
const char* numericCap(const char* name, int count) {
    const char* s = stringCap(name);
    return s != nullptr && takesOnlyNumbers(s, count) ? s : nullptr;
}

template <class... Numbers>
std::string made(const char* cap, Numbers... n) {
    return padded(tiparm(cap, n...));
}

bool flag(const char* name) { return tigetflag(name) > 0; }

// 0 where the entry has no such number.
int number(const char* name) { return std::max(0, tigetnum(name)); }

std::string quotedTerm(const char* term) { return "\"" + escapedForReport(term) + "\""; }

// Why setupterm found no entry: the first failure along terminfo's path other than "no such
// file" (where names the file, unless the failure is the process's own, as EMFILE is), or
// -1 with where naming an entry that opens but setupterm would not take; 0 when there is none.
int entryOpenError(const char* term, std::string& where) {
    std::vector<std::string> dirs;
    if (const char* d = std::getenv("TERMINFO"); d != nullptr && *d != 0) dirs.emplace_back(d);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        dirs.push_back(std::string(home) + "/.terminfo");
    std::string list = std::getenv("TERMINFO_DIRS") != nullptr ? std::getenv("TERMINFO_DIRS") : "";
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) list += std::string(":") + d;
    for (size_t from = 0; from <= list.size();) {
        const size_t end = std::min(list.find(':', from), list.size());
        if (end > from) dirs.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(term[0])));
    for (const std::string& dir : dirs)
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            const std::string path = dir + "/" + sub + "/" + term;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                where = path;
                return -1;
            }
            if (errno != ENOENT && errno != ENOTDIR) {
                where = errno == EMFILE || errno == ENFILE || errno == ENOMEM ? std::string() : path;
                return errno;
            }
        }
    return 0;
}

[[noreturn]] void failToLoad(const char* term) {
    std::string where;
    // A name terminfo would not look up as a file is simply not a terminal type.
    const int error = std::strchr(term, '/') == nullptr && std::strlen(term) < 256 ? entryOpenError(term, where) : 0;
    if (error == ENOMEM) throw std::bad_alloc();
    if (error > 0)
        throw TerminalError("doduv: cannot read terminal type " + quotedTerm(term) + " from terminfo" +
                            (where.empty() ? "" : " (" + escapedForReport(where) + ")") + ": " + std::strerror(error));
    if (error < 0)
        throw TerminalError("doduv: terminal type " + quotedTerm(term) + " has a terminfo entry that cannot be used (" +
                            escapedForReport(where) + ")");
    throw TerminalError("doduv: unknown terminal type " + quotedTerm(term));
}

// Button tracking (mode 1000) in the SGR encoding (1006) where the entry says how to ask for
// it (XM); an entry that only names the mouse's key (kmous) in the xterm form gets the
// xterm sequences, asking for SGR too, which a terminal without it ignores.
void readMouse(SessionCaps& e) {
    if (const char* xm = numericCap("XM", 1)) {
        e.mouseOn = made(xm, 1);
        e.mouseOff = made(xm, 0);
        return;
    }
    const std::string kmous = fixed("kmous");
    if (kmous == "\x1b[M" || kmous == "\x1b[<") {
        e.mouseOn = "\x1b[?1000h\x1b[?1006h";
        e.mouseOff = "\x1b[?1006l\x1b[?1000l";
    }
}

// The screen writer's part. The parameterised strings it is given point into the entry.
void readWriterCaps(TerminalCaps& c, int colors) {
    if (const char* cup = numericCap("cup", 2)) c.moveTo = [cup](int row, int col) { return made(cup, row, col); };
    if (const char* hpa = numericCap("hpa", 1)) c.moveToColumn = [hpa](int col) { return made(hpa, col); };
    if (const char* cuf = numericCap("cuf", 1)) c.moveRight = [cuf](int n) { return made(cuf, n); };
    if (const char* cub = numericCap("cub", 1)) c.moveLeft = [cub](int n) { return made(cub, n); };
    if (const char* ech = numericCap("ech", 1)) c.eraseChars = [ech](int n) { return made(ech, n); };
    c.home = fixed("home");
    c.moveRight1 = fixed("cuf1");
    c.moveLeft1 = fixed("cub1");
    c.moveUp1 = fixed("cuu1");
    // ri is only "scroll text down", which an entry may give as a scroll that leaves the
    // cursor where it is; the reverse index itself moves up a row off the top one.
    if (fixed("ri") == "\x1bM") c.reverseIndex = "\x1bM";
    if (std::string cr = fixed("cr"); !cr.empty()) c.carriageReturn = std::move(cr);
    // A line feed is a move straight down (the session's modes leave it untranslated) only
    // if cud1 says it is one.
    if (fixed("cud1") != "\n") c.lineFeed.clear();
    c.clearScreen = fixed("clear");
    c.clearToEnd = fixed("el");
    c.backColorErase = flag("bce");
    c.autoMargins = flag("am");
    c.newlineGlitch = flag("xenl");
    c.autoMarginsOff = fixed("rmam");
    c.autoMarginsOn = fixed("smam");
    c.insertBlank = fixed("ich1");
    if (const char* ich = numericCap("ich", 1); ich != nullptr && c.insertBlank.empty()) c.insertBlank = made(ich, 1);
    c.enterInsert = fixed("smir");
    c.exitInsert = fixed("rmir");
    c.hideCursor = fixed("civis");
    c.showCursor = fixed("cnorm");
    // DECSCUSR's steady underline, and the terminal's own shape back; extended names, which
    // many entries (xterm's, tmux's) carry.
    if (const char* ss = numericCap("Ss", 1); ss != nullptr && stringCap("Se") != nullptr) {
        c.underlineCursor = made(ss, 4);
        c.ownCursor = fixed("Se");
    }
    if (const char* bel = stringCap("bel")) c.bell = padded(bel);
    c.enableAcs = fixed("enacs");
    c.enterAcs = fixed("smacs");
    c.exitAcs = fixed("rmacs");
    if (const char* acsc = stringCap("acsc"))
        for (const char* p = acsc; p[0] != 0 && p[1] != 0; p += 2) c.acsMap[size_t(uint8_t(p[0])) & 127] = p[1];
    c.attrsOff = fixed("sgr0");
    c.bold = fixed("bold");
    c.blink = fixed("blink");
    c.reverse = fixed("rev");
    const char* setaf = numericCap("setaf", 1);
    const char* setab = numericCap("setab", 1);
    if (colors > 0 && setaf != nullptr && setab != nullptr && sgrForEveryColor(setaf) && sgrForEveryColor(setab)) {
        c.makeColor = [setaf, setab](int n, bool foreground) { return made(foreground ? setaf : setab, n); };
        return;
    }
    for (int n = 0; n < colors && setaf != nullptr && setab != nullptr; ++n) {
        c.foreground[size_t(n)] = made(setaf, n);
        c.background[size_t(n)] = made(setab, n);
    }
}

// The writer's part first: the session sends some of the same strings.
TerminalEntry readEntry() {
    TerminalEntry e;
    SessionCaps& s = e.session;
    const TerminalCaps& w = e.writer;
    // The screen writer sends colours itself; without colour strings that take a colour
    // number the palette shows as on a monochrome adapter.
    const int colors = number("colors");
    if (colors >= 8 && number("pairs") > 0 && numericCap("setaf", 1) != nullptr && numericCap("setab", 1) != nullptr)
        s.colors = colors >= 16 ? 16 : 8;
    readWriterCaps(e.writer, s.colors);
    s.enterScreen = fixed("smcup");
    s.leaveScreen = fixed("rmcup");
    s.keypadOn = fixed("smkx");
    s.keypadOff = fixed("rmkx");
    s.showCursor = w.showCursor;
    s.ownCursor = w.ownCursor;
    s.colorsOff = fixed("op");
    s.attrsOff = w.attrsOff;
    s.clearAll = w.clearScreen;
    if (s.clearAll.empty() && stringCap("ed") != nullptr)
        s.clearAll = (stringCap("home") != nullptr ? w.home : made(stringCap("cup"), 0, 0)) + fixed("ed");
    s.size = {number("cols"), number("lines")};
    readMouse(s);
    return e;
}

}  // namespace

bool takesOnlyNumbers(std::string_view s, int count) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%' || ++i == s.size()) continue;
        const char c = s[i];
        if (c == 's' || c == 'l') return false;
        if (c == 'p') {
            if (++i == s.size() || s[i] < '1' || s[i] > '0' + count) return false;
        } else if (c == '\'') {
            i += 2;  // %'c'
        } else if (c == '{') {
            while (i < s.size() && s[i] != '}') ++i;
        } else if (c == 'P' || c == 'g') {
            ++i;  // a variable's name
        } else if (c == ':' || c == '#' || c == ' ' || c == '.' || (c >= '0' && c <= '9')) {
            // printf-style flags, width and precision, then the conversion (%- and %+ are operators)
            size_t j = i + (c == ':' ? 1 : 0);
            while (j < s.size() && std::strchr("-+# .0123456789", s[j]) != nullptr) ++j;
            if (j < s.size() && s[j] == 's') return false;
            i = j < s.size() && s[j] == '%' ? j - 1 : j;
        }
    }
    return true;
}

bool sgrForEveryColor(std::string_view s) {
    // xterm-256color's, screen-256color's and tmux-256color's, foreground and background.
    static constexpr std::string_view xterm256[] = {
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
        "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m",
    };
    for (const std::string_view form : xterm256)
        if (s == form) return true;
    const size_t at = s.find("%p1%d");
    if (!s.starts_with("\x1b[") || !s.ends_with('m') || at == std::string_view::npos) return false;
    const auto plain = [](std::string_view part) {
        return part.find_first_not_of("0123456789;") == std::string_view::npos;
    };
    return plain(s.substr(2, at - 2)) && plain(s.substr(at + 5, s.size() - at - 6));
}

// Every key string of the entry, standard and extended names alike, sorted by string; where
// two keys send the same string, the first with a PC equivalent is kept.
std::vector<std::pair<std::string, std::string>> terminalKeyStrings() {
    const auto* type = reinterpret_cast<const TERMTYPE*>(cur_term);
    // The entry's own strings and names, sorted by string and then by their order in the
    // entry, before any key is worked out or copied; no key string holds a NUL, so their
    // leading bytes order them.
    struct Found {
        uint64_t head;
        std::string_view sequence;
        const char* name;
        size_t order;
        bool sameString(const Found& o) const { return head == o.head && sequence == o.sequence; }
        bool operator<(const Found& o) const {
            if (head != o.head) return head < o.head;
            return sequence != o.sequence ? sequence < o.sequence : order < o.order;
        }
    };
    std::vector<Found> found;
    found.reserve(type->num_Strings);
    for (size_t i = 0; i < type->num_Strings; ++i) {
        const char* value = type->Strings[i];
        if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] != '\x1b' || value[1] == 0)
            continue;
#if NCURSES_XNAMES
        const size_t firstExtended = size_t(type->num_Strings - type->ext_Strings);
        const char* name = i < firstExtended
                               ? strnames[i]
                               : type->ext_Names[size_t(type->ext_Booleans + type->ext_Numbers) + (i - firstExtended)];
#else
        const char* name = strnames[i];
#endif
        if (name == nullptr || name[0] != 'k' || std::strcmp(name, "kmous") == 0) continue;
        const std::string_view sequence(value + 1);
        found.push_back({leadingBytes(sequence), sequence, name, i});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(found.size());
    for (size_t i = 0; i < found.size();) {
        std::string key;
        size_t end = i;
        for (; end < found.size() && found[end].sameString(found[i]); ++end)
            if (key.empty()) key = keyOfCapability(found[end].name);
        keys.emplace_back(std::string(found[i].sequence), std::move(key));
        i = end;
    }
    return keys;
}

TerminalEntry loadTerminalEntry(const char* term, int fd) {
    int lookup = 0;
    errno = 0;
    if (setupterm(term, fd, &lookup) != 0) {
        if (errno == ENOMEM) throw std::bad_alloc();  // out of memory, as anywhere else
        failToLoad(term);
    }
    if (stringCap("cup") == nullptr || *stringCap("cup") == 0) {
        releaseTerminalEntry();
        throw TerminalError("doduv: terminal type " + quotedTerm(term) + " cannot place the cursor");
    }
    if (numericCap("cup", 2) == nullptr) {
        releaseTerminalEntry();
        throw TerminalError("doduv: terminal type " + quotedTerm(term) +
                            " has a cursor address (cup) that takes other than the row and column numbers");
    }
    return readEntry();
}

std::optional<TerminalEntry> terminalEntryFor(const std::string& term) {
    int err = 0;
    if (setupterm(term.c_str(), -1, &err) != 0) return std::nullopt;
    static auto* loaded = new std::vector<TERMINAL*>;
    loaded->push_back(cur_term);
    return readEntry();
}

void releaseTerminalEntry() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

}  // namespace doduv
