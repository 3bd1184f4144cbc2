// Which terminfo strings the program may expand with its numbers: a string parameter
// (%s, %l) or one past those passed would read a number as an address and crash.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminfo_caps.h"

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

}  // namespace
}  // namespace doduv
