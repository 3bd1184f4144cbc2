// The moves up a row the writer takes from a terminal's entry: cuu1 as the entry gives it,
// ri only where it is the reverse index itself; an entry may give ri as a scroll that leaves
// the cursor where it is, which as a move would shift the whole screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/harness.h"
#include "support/skip.h"
#include "terminal/terminal_entry.h"

namespace doduv {
namespace {

using namespace test;

TEST(TerminfoMoves, UpARowOnlyByStringsThatMoveTheCursor) {
    // Found before the temporary directory, which leaves the program search path empty.
    std::string tic;
    if (FILE* p = popen("command -v tic", "r")) {
        char line[512] = {};
        if (std::fgets(line, sizeof line, p) != nullptr) tic.assign(line, std::strcspn(line, "\n"));
        pclose(p);
    }
    if (tic.empty()) DODUV_SKIP("tic is not installed");
    const struct {
        const char* name;
        const char* caps;
        const char* up1;
        const char* reverseIndex;
    } cases[] = {
        {"up-ri", "ri=\\EM, cuu1=\\E[A,", "\x1b[A", "\x1bM"},
        {"up-ri-only", "ri=\\EM,", "", "\x1bM"},
        {"up-scroll", "ri=\\E[T, cuu1=\\E[A,", "\x1b[A", ""},
        {"up-none", "", "", ""},
    };
    TempDir dir;
    std::string source;
    for (const auto& c : cases)
        source += std::string(c.name) + "|a terminal with " + c.name + ",\n\tcup=\\E[%i%p1%d;%p2%dH, " + c.caps + "\n";
    TempDir::write(dir.file("entries.src"), source);
    ASSERT_EQ(std::system((tic + " -o " + dir.file("terminfo") + " " + dir.file("entries.src") + " 2>&1").c_str()), 0);
    const char* old = std::getenv("TERMINFO");
    const std::string kept = old != nullptr ? old : "";
    setenv("TERMINFO", dir.file("terminfo").c_str(), 1);
    for (const auto& c : cases) {
        const std::optional<TerminalEntry> entry = terminalEntryFor(c.name);
        ASSERT_TRUE(entry.has_value()) << c.name;
        EXPECT_EQ(entry->writer.moveUp1, c.up1) << c.name;
        EXPECT_EQ(entry->writer.reverseIndex, c.reverseIndex) << c.name;
    }
    if (old != nullptr)
        setenv("TERMINFO", kept.c_str(), 1);
    else
        unsetenv("TERMINFO");
}

}  // namespace
}  // namespace doduv
