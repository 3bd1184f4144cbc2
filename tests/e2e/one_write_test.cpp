// Every key's response reaches the terminal in one write() of more than zero bytes, on
// the notice, the menu, in each editor, a help window and the picker: the real binary
// in tmux, its write calls counted from /proc/PID/io before and after each key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

using OneWrite = TerminalRun;

// Once the screen and the write count have both stood still for a while.
ProcessIo settledIo(const Tmux& tmux, pid_t pid) {
    // The baseline is taken before the first sleep, so even a process that is already idle is
    // watched for at least 100 ms before it counts as settled.
    ProcessIo last = processIo(pid);
    std::string screen = tmux.capture().raw;
    // After three seconds without two equal samples the loop gives up and the latest count is
    // returned. No failure is raised here, so the caller's comparison has to show it.
    const auto end = Clock::now() + 3000ms;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        const ProcessIo now = processIo(pid);
        const std::string nowScreen = tmux.capture().raw;
        // Both must hold: writes can go on without changing the picture, and tmux can still be
        // drawing after the last write was counted.
        if (now.writeCalls == last.writeCalls && nowScreen == screen) return now;
        last = now;
        screen = nowScreen;
    }
    return last;
}

TEST_F(OneWrite, EveryKeyResponseIsOneWriteOfSomeBytes) {
    std::filesystem::remove(file("VX.CFG"));  // the notice first: its key brings the first frame
    term_ = "xterm-256color";
    // The empty PATH keeps the search from finding another VX.CFG, which would leave no notice to
    // answer.
    tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "2> stderr.txt",
                            "stty -g > stty.after; exec sleep 60", "env PATH="));
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().row(3).find("Has Been Created") != std::string::npos; }))
        << tmux_->capture().raw;
    const pid_t doduv = pid();
    ASSERT_EQ(slurp("/proc/" + std::to_string(doduv) + "/comm"), "doduv\n") << "precondition: the pid is doduv's";
    // A negative count means the counters could not be read, so the test is skipped instead of
    // comparing meaningless numbers.
    if (processIo(doduv).writeCalls < 0) DODUV_SKIP("/proc/PID/io is not readable here");

    const auto text = [&](int x, int y, const std::string& s) {
        // The returned check runs after this call has ended, so x, y and s are captured by value;
        // references to them would dangle.
        return [=, this] { return tmux_->capture().shows(x, y, s); };
    };
    const auto bar = [&](int row) { return [=, this] { return barRow(tmux_->capture()) == row; }; };
    // The steps form one continuous session: each key acts on the screen the step before it left,
    // so adding, dropping or reordering one changes what the later ones must expect.
    const struct {
        const char* what;
        std::string key;
        std::function<bool()> shown;
    } steps[] = {
        {"Space on the notice", " ", [&] { return menuShown(tmux_->capture()); }},
        {"Down on the menu", "\x1b[B", bar(12)},
        {"Up on the menu", "\x1b[A", bar(10)},
        {"Enter opens VX Defaults", "\r", text(31, 6, "VX Default Settings")},
        {"Down in VX Defaults", "\x1b[B", [&] { return tmux_->capture().at(50, 10).bg == 7; }},
        {"Right steps Snow Checking", "\x1b[C", text(47, 10, "YES")},
        {"F1 opens its help", "\x1bOP", text(38, 9, "Help")},
        {"a key closes the help", "x", text(20, 9, "Direct Screen Writes")},
        {"Escape back to the menu", "\x1b", [&] { return menuShown(tmux_->capture()); }},
        {"Down on the menu again", "\x1b[B", bar(12)},
        {"Enter opens VX Colors", "\r", text(34, 4, "Sample Screen")},
        {"Right recolours the border", "\x1b[C", [&] { return tmux_->capture().at(6, 6).fg == 10; }},
        {"Escape back to the menu", "\x1b", bar(12)},
        {"Down to Filename Colors", "\x1b[B", bar(14)},
        {"Enter opens Filename Colors", "\r", text(30, 7, "Extensions And Colors")},
        {"Right on the grid", "\x1b[C", text(22, 8, "\u25C4")},
        {"Enter opens Edit Extension", "\r", text(33, 13, "Edit Extension")},
        {"a letter in the field", "e", text(49, 14, "E")},
        {"Escape cancels the field", "\x1b", [&] { return tmux_->capture().text(33, 13, 4) != "Edit"; }},
        {"Left back to entry 1", "\x1b[D", text(12, 8, "\u25C4")},
        {"Enter opens the picker", "\r", text(35, 16, "Select Color")},
        {"Right in the picker", "\x1b[C", text(63, 18, "<")},  // from colour 13, entry 1's
        {"Escape closes the picker", "\x1b", [&] { return tmux_->capture().text(35, 16, 6) != "Select"; }},
        {"Escape back to the menu", "\x1b", bar(14)},
        {"Escape opens the quit prompt", "\x1b", [&] { return quitPromptShown(tmux_->capture()); }},
    };
    for (const auto& s : steps) {
        // Settling first keeps a late write for the previous key from being counted against this
        // one.
        const ProcessIo before = settledIo(*tmux_, doduv);
        tmux_->send(s.key);
        EXPECT_TRUE(waitUntil(s.shown)) << s.what << ": not answered\n" << tmux_->capture().block(1, 1, 80, 25);
        // The expected screen may appear after the first of several writes, so the count is read
        // only once things are still again, and a trailing second write is caught.
        const ProcessIo after = settledIo(*tmux_, doduv);
        EXPECT_EQ(after.writeCalls - before.writeCalls, 1) << s.what;
        // An empty write would still raise the call count by one, so the byte count is checked as
        // well.
        EXPECT_GT(after.bytesWritten - before.bytesWritten, 0) << s.what;
    }
    // The last step left the quit prompt open; this key answers it, and the program must then end
    // with status 0.
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

}  // namespace
}  // namespace doduv
