// What the environment says about the terminal, when it misleads: terminfo entries whose
// parameterised strings take a string where the program passes numbers (built with tic
// into a TERMINFO directory of the test's own), an ESCDELAY that is no usable number, and
// LINES or COLUMNS beyond any terminal. None may crash the program or be reported as
// something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// Builds terminfo entries with one or more strings spoiled, or sets ESCDELAY, LINES and COLUMNS to
// bad values, then runs the real binary in tmux and checks what it draws, its exit status and its
// stderr. An EntryCase carries the sed edit and the palette the menu must then show;
// CraftedTerminfo compiles the edited entry before the program starts, since the run finds it
// through TERMINFO and TERM. Runs that reach the menu are ended through the quit prompt, while
// refused ones must end by themselves with status 1 and one exact message.
struct EntryCase {
    const char* name;
    const char* sed;  // applied to infocmp -1 of xterm-256color
    Palette palette;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class CraftedTerminfo : public TerminalRun, public ::testing::WithParamInterface<EntryCase> {
   protected:
    // The entry built into dir/terminfo; its type name is the case's name.
    void build(const EntryCase& c) {
        // A skip or failed assertion in here returns from this helper alone, so each caller has to
        // check for both before it goes on.
        if (shell("command -v tic").empty()) DODUV_SKIP("tic is not installed");
        const std::string source = file("entry.src"), db = file("terminfo");
        // The first substitution renames the entry, so for badsetaf the header becomes
        // "badsetaf|badsetaf,". The case's own edit sits inside the same single quotes and so
        // can't contain one.
        shell("infocmp -1 -x xterm-256color | sed -E 's/^xterm-256color\\|[^,]*,/" + std::string(c.name) + "|" +
              c.name + ",/; " + c.sed + "' > " + source);
        shell("tic -x -o " + db + " " + source + " 2>&1");
        // tic's exit status is not looked at; the compiled file is the proof. It is searched for
        // by name because tic files entries in subdirectories.
        ASSERT_FALSE(shell("find " + db + " -name " + c.name).empty()) << "tic built nothing:\n" << slurp(source);
    }
};

TEST_P(CraftedTerminfo, StringParameterWhereANumberGoesIsLeftUnused) {
    const EntryCase& c = GetParam();
    build(c);
    if (HasFatalFailure() || IsSkipped()) return;
    tmux_->start(paneScript("export TERMINFO=" + file("terminfo") + " TERM=" + c.name + " LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << slurp(file("stderr.txt")) << tmux_->capture().raw;
    const Capture menu = tmux_->settledCapture();
    // The palette tells whether colours survived: a case with an unusable setaf or setab must fall
    // back to mono, the others keep 16 colours.
    expectCell(menu, 35, 10, "V", c.palette, black, lightGrey);  // the bar
    expectCell(menu, 36, 8, "M", c.palette, yellow, magenta);
    // Every way the program writes: a bar move, a repaint after a resize, the message of a
    // terminal too small, the end.
    tmux_->send("\x1b[B");
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(36, 12, 9) == "VX Colors"; }));
    // 60x20 is below the 80x24 the program needs, so the menu gives way to the message; going back
    // to 80x25 must repaint it all.
    tmux_->resize(60, 20);
    EXPECT_TRUE(waitUntil([&] { return tmux_->capture().text(1, 1, 11) == "doduv needs"; })) << tmux_->capture().raw;
    tmux_->resize(80, 25);
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    quitWithoutSaving();
    // A string left unused is no error, so nothing may be printed about it.
    EXPECT_EQ(slurp(file("stderr.txt")), "");
    expectTerminalRestored();
}

// The backslashes are halved by C++ and again by sed: the first case ends up in the source as
// setaf=\E[%p1%sm, where %s wants a string. %l in badsetab takes a string's length, and %p3 in
// badhpaparam names a parameter that hpa, with its single column, never gets. badall spares cup,
// because an entry with a bad cup is refused outright, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Entries, CraftedTerminfo,
    ::testing::Values(EntryCase{"badsetaf", "s/^\\tsetaf=[^,]*,/\\tsetaf=\\\\E[%p1%sm,/", Palette::mono},
                      EntryCase{"badsetab", "s/^\\tsetab=[^,]*,/\\tsetab=\\\\E[4%p1%lm,/", Palette::mono},
                      EntryCase{"badhpa", "s/^\\thpa=[^,]*,/\\thpa=\\\\E[%i%p1%sG,/", Palette::colors16},
                      EntryCase{"badcuf", "s/^\\tcuf=[^,]*,/\\tcuf=\\\\E[%p1%sC,/", Palette::colors16},
                      // ECH erases only default-coloured blanks, so only without colours
                      EntryCase{"badech", "s/^\\tech=[^,]*,/\\tech=\\\\E[%p1%sX,/; /^\\tset[ab]f=/d", Palette::mono},
                      EntryCase{"badich", "s/^\\tich=[^,]*,/\\tich=\\\\E[%p1%s@,/", Palette::colors16},
                      EntryCase{"badhpaparam", "s/^\\thpa=[^,]*,/\\thpa=\\\\E[%i%p3%dG,/", Palette::colors16},
                      EntryCase{"badall", "/^\\tcup=/! s/%d/%s/g", Palette::mono}),
    [](const auto& suite) { return std::string(suite.param.name); });

using RefusedTerminal = CraftedTerminfo;

// A plain TEST_F has no parameter, so the case is written out here and its palette goes unread.
TEST_F(RefusedTerminal, CursorAddressThatTakesAStringIsRefusedInOneLine) {
    build({"badcup", "s/^\\tcup=[^,]*,/\\tcup=\\\\E[%i%p1%s;%p2%dH,/", Palette::colors16});
    if (HasFatalFailure() || IsSkipped()) return;
    tmux_->start(paneScript("export TERMINFO=" + file("terminfo") + " TERM=badcup LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "1\n");
    EXPECT_EQ(slurp(file("stderr.txt")),
              "doduv: terminal type \"badcup\" has a cursor address (cup) that takes other than the row and column "
              "numbers\n");
    expectTerminalRestored();
}

// ---- ESCDELAY, LINES and COLUMNS ----

class UnusableEscDelay : public TerminalRun, public ::testing::WithParamInterface<const char*> {};

// The quotes around the value let the empty case reach the program as a variable that is set but
// empty.
TEST_P(UnusableEscDelay, IsIgnoredAndALoneEscapeActsAtOnce) {
    tmux_->start(paneScript(std::string("export TERM=xterm-256color LC_ALL=C.UTF-8 ESCDELAY='") + GetParam() + "'"));
    ASSERT_TRUE(waitForMenu());
    const auto sent = Clock::now();
    tmux_->send("\x1b");
    // The wait is longer than the limit checked below, so an Escape held for ncurses' second still
    // arrives and fails on its time, not as a missing prompt.
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); }, 3000ms));
    EXPECT_LT(Clock::now() - sent, 700ms) << "ncurses' own delay of a second, or the value itself, was used";
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

// 99999999999 doesn't fit a 32-bit int, and 10001 would hold Escape for just over ten seconds if
// it were obeyed.
INSTANTIATE_TEST_SUITE_P(Values, UnusableEscDelay, ::testing::Values("abc", "-1", "99999999999", "10001", ""),
                         [](const auto& suite) {
                             // Test names may hold only letters, digits and underscores and can't
                             // be empty: "-1" becomes value__1 and "" becomes value_.
                             std::string n = std::string("value_") + suite.param;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch))) ch = '_';
                             return n;
                         });

using SizeFromEnvironment = TerminalRun;

TEST_F(SizeFromEnvironment, BeyondAnyTerminalIsRefusedByName) {
    // The first case sets both variables too high, yet only LINES is named. The second value is
    // beyond 64 bits and must still be quoted digit for digit.
    const struct {
        const char* setup;
        const char* message;
    } cases[] = {
        {"export LINES=100000 COLUMNS=100000",
         "doduv: LINES=100000 in the environment is more rows than a terminal can have (at most 1000)\n"},
        {"export COLUMNS=99999999999999999999",
         "doduv: COLUMNS=99999999999999999999 in the environment is more columns than a terminal can have (at most "
         "1000)\n"},
    };
    for (const auto& c : cases) {
        // Files left by the previous case would satisfy the waits below before this run had ended.
        std::filesystem::remove(file("status"));
        std::filesystem::remove(file("stty.after"));
        Tmux tmux(dir_.string());
        tmux.start(paneScript(std::string("export TERM=xterm-256color LC_ALL=C.UTF-8; ") + c.setup));
        ASSERT_TRUE(waitForStatus()) << c.setup;
        EXPECT_EQ(status(), "1\n") << c.setup;
        EXPECT_EQ(slurp(file("stderr.txt")), c.message) << c.setup;
        // The shell creates the file before stty fills it, so the wait is for content, not
        // existence.
        ASSERT_TRUE(waitUntil([&] { return !slurp(file("stty.after")).empty(); }));
        EXPECT_EQ(slurp(file("stty.after")), slurp(file("stty.before"))) << c.setup;
    }
}

// One value is no number and the other is a number but no size; neither may stop the start or
// change the layout.
TEST_F(SizeFromEnvironment, ValuesThatAreNoSizeLeaveTheTerminalsOwn) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8 LINES=abc COLUMNS=0"));
    ASSERT_TRUE(waitForMenu()) << slurp(file("stderr.txt")) << tmux_->capture().raw;
    // Finding the help line on row 25 shows that the terminal's real height was used.
    EXPECT_EQ(tmux_->capture().text(32, 25, 17), "Press F1 For Help");
    quitWithoutSaving();
}

}  // namespace
}  // namespace doduv
