// terminfo strings for the screen writer: each capability expanded with tiparm and passed
// through tputs, so padding is resolved the way terminfo says.
#include "terminal/terminfo_caps.h"

#include <term.h>
#undef bell  // a terminfo capability macro, and a field of TerminalCaps
#include <termios.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace doduv {

namespace {

std::string* tputsTarget = nullptr;
extern "C" int appendToTarget(int c) {
    tputsTarget->push_back(char(c));
    return c;
}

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

const char* cap(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string fixed(const char* name) { return padded(cap(name)); }

const char* numericCap(const char* name, int count) {
    const char* s = cap(name);
    return s != nullptr && takesOnlyNumbers(s, count) ? s : nullptr;
}

}  // namespace

std::string terminfoString(const char* name) { return fixed(name); }
std::string withPadding(const char* s) { return padded(s); }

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

bool hasNumericCap(const char* name, int count) { return numericCap(name, count) != nullptr; }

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

TerminalCaps terminfoCaps(int fd, int colors) {
    TerminalCaps c;
    if (const char* cup = numericCap("cup", 2))
        c.moveTo = [cup](int row, int col) { return padded(tiparm(cup, row, col)); };
    if (const char* hpa = numericCap("hpa", 1)) c.moveToColumn = [hpa](int col) { return padded(tiparm(hpa, col)); };
    if (const char* cuf = numericCap("cuf", 1)) c.moveRight = [cuf](int n) { return padded(tiparm(cuf, n)); };
    if (const char* cub = numericCap("cub", 1)) c.moveLeft = [cub](int n) { return padded(tiparm(cub, n)); };
    if (const char* ech = numericCap("ech", 1)) c.eraseChars = [ech](int n) { return padded(tiparm(ech, n)); };
    c.home = fixed("home");
    c.moveRight1 = fixed("cuf1");
    c.moveLeft1 = fixed("cub1");
    c.moveUp1 = fixed("cuu1");
    // ri is only "scroll text down", which an entry may give as a scroll that leaves the
    // cursor where it is; the reverse index itself moves up a row off the top one.
    if (fixed("ri") == "\x1bM") c.reverseIndex = "\x1bM";
    if (std::string cr = fixed("cr"); !cr.empty()) c.carriageReturn = std::move(cr);
    // A line feed is only a move straight down, or down to column 1, if cud1 says it is one.
    if (fixed("cud1") != "\n") c.lineFeed.clear();
    struct termios tio {};
    if (fd >= 0 && tcgetattr(fd, &tio) == 0) c.lineFeedReturns = (tio.c_oflag & OPOST) && (tio.c_oflag & ONLCR);
    c.clearScreen = fixed("clear");
    c.clearToEnd = fixed("el");
    c.backColorErase = tigetflag(const_cast<char*>("bce")) > 0;
    c.autoMargins = tigetflag(const_cast<char*>("am")) > 0;
    c.newlineGlitch = tigetflag(const_cast<char*>("xenl")) > 0;
    c.autoMarginsOff = fixed("rmam");
    c.autoMarginsOn = fixed("smam");
    c.insertBlank = fixed("ich1");
    if (const char* ich = numericCap("ich", 1); ich != nullptr && c.insertBlank.empty())
        c.insertBlank = padded(tiparm(ich, 1));
    c.enterInsert = fixed("smir");
    c.exitInsert = fixed("rmir");
    c.hideCursor = fixed("civis");
    c.showCursor = fixed("cnorm");
    if (const char* bel = cap("bel")) c.bell = padded(bel);
    c.enableAcs = fixed("enacs");
    c.enterAcs = fixed("smacs");
    c.exitAcs = fixed("rmacs");
    if (const char* acsc = cap("acsc"))
        for (const char* p = acsc; p[0] != 0 && p[1] != 0; p += 2) c.acsMap[size_t(uint8_t(p[0])) & 127] = p[1];
    c.attrsOff = fixed("sgr0");
    c.bold = fixed("bold");
    c.blink = fixed("blink");
    c.reverse = fixed("rev");
    const char* setaf = numericCap("setaf", 1);
    const char* setab = numericCap("setab", 1);
    if (colors > 0 && setaf != nullptr && setab != nullptr && sgrForEveryColor(setaf) && sgrForEveryColor(setab)) {
        c.makeColor = [setaf, setab](int n, bool foreground) { return padded(tiparm(foreground ? setaf : setab, n)); };
        return c;
    }
    for (int n = 0; n < colors && setaf != nullptr && setab != nullptr; ++n) {
        c.foreground[size_t(n)] = padded(tiparm(setaf, n));
        c.background[size_t(n)] = padded(tiparm(setab, n));
    }
    return c;
}

std::optional<TerminalCaps> terminfoCapsFor(const std::string& term, int colors) {
    int err = 0;
    if (setupterm(term.c_str(), -1, &err) != 0) return std::nullopt;
    // The caps' parameterised strings point into this entry, so it stays loaded, and held
    // on to where the next one loaded takes its place.
    static auto* loaded = new std::vector<TERMINAL*>;
    loaded->push_back(cur_term);
    return terminfoCaps(-1, colors);
}

}  // namespace doduv
