// Reading the terminfo entry: setupterm once, then its strings and numbers through the
// terminfo layer alone. When setupterm fails, the places terminfo looks are tried by hand,
// so that an entry that cannot be opened (too many open files, no permission) is reported
// as that, not as a terminal type nobody knows.
#include "terminal/terminal_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <term.h>
#undef bell  // a terminfo capability macro, and a name in the writer's header
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/program_exit.h"
#include "terminal/key_decoder.h"
#include "terminal/terminfo_caps.h"

namespace doduv {

namespace {

const char* stringCap(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string fixedCap(const char* name) { return terminfoString(name); }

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
void mouseStrings(TerminalEntry& e) {
    if (const char* xm = stringCap("XM"); xm != nullptr && takesOnlyNumbers(xm, 1)) {
        e.mouseOn = withPadding(tiparm(xm, 1));
        e.mouseOff = withPadding(tiparm(xm, 0));
        return;
    }
    const std::string kmous = fixedCap("kmous");
    if (kmous == "\x1b[M" || kmous == "\x1b[<") {
        e.mouseOn = "\x1b[?1000h\x1b[?1006h";
        e.mouseOff = "\x1b[?1006l\x1b[?1000l";
    }
}

}  // namespace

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
    if (!hasNumericCap("cup", 2)) {
        releaseTerminalEntry();
        throw TerminalError("doduv: terminal type " + quotedTerm(term) +
                            " has a cursor address (cup) that takes other than the row and column numbers");
    }
    TerminalEntry e;
    e.enterScreen = fixedCap("smcup");
    e.leaveScreen = fixedCap("rmcup");
    e.keypadOn = fixedCap("smkx");
    e.keypadOff = fixedCap("rmkx");
    e.showCursor = fixedCap("cnorm");
    e.colorsOff = fixedCap("op");
    e.attrsOff = fixedCap("sgr0");
    e.clearAll = fixedCap("clear");
    if (e.clearAll.empty() && stringCap("ed") != nullptr)
        e.clearAll = (stringCap("home") != nullptr ? fixedCap("home") : withPadding(tiparm(stringCap("cup"), 0, 0))) +
                     fixedCap("ed");
    // The screen writer sends colours itself; without colour strings that take a colour
    // number the palette shows as on a monochrome adapter.
    const int colors = tigetnum("colors");
    if (colors >= 8 && tigetnum("pairs") > 0 && hasNumericCap("setaf", 1) && hasNumericCap("setab", 1))
        e.colors = colors >= 16 ? 16 : 8;
    e.size = {std::max(0, tigetnum("cols")), std::max(0, tigetnum("lines"))};
    mouseStrings(e);
    return e;
}

void releaseTerminalEntry() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

}  // namespace doduv
