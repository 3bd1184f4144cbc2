// Which terminfo strings the program may expand with its numbers: a string parameter
// (%s, %l) or one past those passed would read a number as an address and crash.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/terminal_entry.h"

namespace doduv {
namespace {

TEST(TerminfoParameters, OnlyStringsThatTakeNumbersAreUsed) {
    const struct {
        const char* cap;
        int count;
        bool usable;
    } cases[] = {
        {"\\E[%i%p1%d;%p2%dH", 2, true},
        {"\\E[%p1%dG", 1, true},
        {"\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},
        {"\\E[%p1%:-3dX", 1, true},
        {"\\E[%p1%03d;%p1%xm", 1, true},
        {"%p1%c\\E[%p2%{1}%-%db", 2, true},
        {"%p1%'@'%+%c", 1, true},
        {"100%%", 0, true},
        {"\\E[%p1%sm", 1, false},
        {"\\E[%i%p1%s;%p2%dH", 2, false},
        {"\\E[%p1%lX", 1, false},
        {"\\E[%p1%10sm", 1, false},
        {"\\E[%p1%:-10sm", 1, false},
        {"\\E[%p2%dm", 1, false},
        {"\\E[%p0%dm", 1, false},
        {"\\E[%p1%dm%p", 1, false},
        {"\\E[%p1%{1}%-%sm", 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(takesOnlyNumbers(c.cap, c.count), c.usable) << c.cap;
}

// A colour string judged to give ESC [ params m for every colour without being expanded lets
// the writer merge pen changes before it has made them; one judged so wrongly would merge a
// string that is something else.
TEST(TerminfoParameters, ColourStringsSeenToGiveSgrForEveryColour) {
    const struct {
        const char* cap;
        bool sgr;
    } cases[] = {
        {"\x1b[3%p1%dm", true},
        {"\x1b[4%p1%dm", true},
        {"\x1b[38;5;%p1%dm", true},
        {"\x1b[%p1%d;1m", true},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", true},
        {"\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m", true},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m ", false},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e1;3%p1%{8}%-%d%;m", false},
        {"\x1b[%p1%{30}%+%dm", false},
        {"\x1b[3%p1%cm", false},
        {"\x1b[3%p1%2dm", false},
        {"\x1b[3%p1%d%p1%dm", false},
        {"\x1b[3%p1%dm$<2>", false},
        {"\x1b[3%p1%dm\x1b[1m", false},
        {"\x1b]P%p1%x", false},
        {"\x1b[m", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sgrForEveryColor(c.cap), c.sgr) << c.cap;
}

// Where an entry's colour strings are left to be made, every one made is such a sequence.
TEST(TerminfoParameters, ColoursLeftToBeMadeAreSgr) {
    int lazy = 0;
    for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color", "xterm", "screen", "linux"}) {
        const std::optional<TerminalEntry> entry = terminalEntryFor(term);
        if (!entry || !entry->writer.makeColor) continue;
        ++lazy;
        for (int n = 0; n < entry->session.colors; ++n)
            for (const bool foreground : {true, false}) {
                const std::string s = entry->writer.makeColor(n, foreground);
                EXPECT_TRUE(s.size() > 3 && s.starts_with("\x1b[") && s.ends_with('m') &&
                            s.find_first_not_of("0123456789;", 2) == s.size() - 1)
                    << term << " colour " << n << ": " << s.substr(1);
            }
    }
    EXPECT_GT(lazy, 0) << "precondition: xterm-256color's colours are left to be made";
}

}  // namespace
}  // namespace doduv
