// A click read together with keys the screen has not taken yet means what it means on
// the screen those keys leave, as it would had it come a moment later. The real binary on
// a pseudo-terminal, the keys and the click in one write, and strace to show that they
// reached the program in one read, which is what a slow link makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty_driver.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

struct OrderCase {
    const char* what;
    std::string toScreen;  // keys that reach the screen the case starts on
    int x, y;              // text the screen shows once there
    std::string there;
    std::string together;  // the keys and the click, in one write
    std::function<bool(const TerminalModel&)> done;
};

TEST(ClickBehindKeys, IsAskedOfTheScreenTheKeysBeforeItLeave) {
    const std::string strace = shell("command -v strace");
    if (strace.empty() || !straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
    const auto shows = [](int x, int y, const std::string& text) {
        return [=](const TerminalModel& m) { return m.text(y - 1, x - 1, int(text.size())) == text; };
    };
    const OrderCase cases[] = {
        // With the click's keys worked out from the bar's old row, the bar runs on to Quit.
        {"Down, then a click on Filename Colors", "", 36, 8, "Main Menu",
         "\x1b[B" + sgrPress(0, 40, 14) + sgrRelease(0, 40, 14), shows(30, 7, "Extensions And Colors")},
        // Right puts the cursor on entry 2, so the click is on the selected entry: Enter.
        {"Right, then an X10 click on entry 2", "\x1b[B\x1b[B\r", 30, 7, "Extensions And Colors",
         "\x1b[C" + x10(0, 25, 8) + x10(3, 25, 8), shows(33, 13, "Edit Extension")},
        // The first click opens VX Colors; the second steps the Border item there.
        {"a click on VX Colors, then one on the item's name", "", 36, 8, "Main Menu",
         sgrPress(0, 40, 12) + sgrPress(0, 40, 20),
         [](const TerminalModel& m) { return m.text(3, 33, 13) == "Sample Screen" && m.at(5, 5).fg == 10; }},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), defaultConfig());
        std::vector<std::string> env = PtyRun::usualEnvironment();
        std::erase_if(env, [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        const std::string trace = dir.file("trace.txt");
        PtyRun run(dir.path(), env, 80, 25, {},
                   {strace.substr(0, strace.find('\n')), "-o", trace, "-xx", "-s", "512", "-e", "trace=openat,read",
                    DODUV_BINARY});
        ASSERT_TRUE(run.readUntil(shows(36, 8, "Main Menu"))) << TempDir::read(dir.file("stderr.txt"));
        run.send(c.toScreen);
        ASSERT_TRUE(run.readUntil(shows(c.x, c.y, c.there)));
        run.send(c.together);
        EXPECT_TRUE(run.readUntil(c.done, std::chrono::milliseconds(3000))) << [&] {
            std::string rows;
            for (int r = 0; r < 25; ++r) rows += run.screen().text(r, 0, 80) + "\n";
            return rows;
        }();
        run.hangUp();
        ASSERT_TRUE(run.waitForExit(std::chrono::seconds(5)));
        const std::vector<std::string> reads = terminalReads(TempDir::read(trace));
        EXPECT_NE(std::find(reads.begin(), reads.end(), c.together), reads.end())
            << "precondition: the keys and the click came in one read (" << hexBytes(c.together) << ")";
    }
}

}  // namespace
}  // namespace doduv
