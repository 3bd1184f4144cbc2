// The mouse once in a real xterm, on an X server of the test's own (Xvfb): xdotool
// clicks the cell of "VX Colors" on the main menu, found from the window's size in
// pixels, and types keys; the settings file the program then saves says where the click
// went.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

extern char** environ;

namespace doduv {
namespace {

using namespace test;

// A program the test started and ends, by its own pid.
class Spawned {
   public:
    Spawned(std::vector<std::string> argv, const std::vector<std::pair<int, int>>& dups = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [from, to] : dups) posix_spawn_file_actions_adddup2(&actions, from, to);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    pid_t pid() const { return pid_; }

   private:
    pid_t pid_ = -1;
};

// The system call the process is blocked in, by /proc/PID/syscall's number; -1 if none.
long blockedIn(pid_t pid) {
    long call = -1;
    return std::sscanf(slurp("/proc/" + std::to_string(pid) + "/syscall").c_str(), "%ld", &call) == 1 ? call : -1;
}

using MouseInXterm = TerminalRun;

TEST_F(MouseInXterm, AClickOnTheMainMenuOpensVxColors) {
    for (const char* tool : {"Xvfb", "xterm", "xdotool"})
        if (shell(std::string("command -v ") + tool).empty()) DODUV_SKIP(tool << " is not installed");
    if (!haveTerminfo("xterm")) DODUV_SKIP("no terminfo entry for xterm");

    // The server names the display it took on the pipe.
    int display[2];
    ASSERT_EQ(pipe(display), 0);
    const Spawned xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                       {{display[1], 3}});
    close(display[1]);
    ASSERT_GT(xvfb.pid(), 0);
    std::string number;
    for (char ch; read(display[0], &ch, 1) == 1 && ch != '\n';) number += ch;
    close(display[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb named no display";
    const std::string x = "DISPLAY=:" + number + " ";
    setenv("DISPLAY", (":" + number).c_str(), 1);

    // No internal border, so the window is the 80x25 cells and nothing else. xterm's own
    // TERM (xterm), whose entry names the mouse. xterm itself in a UTF-8 locale, whatever
    // the test's: outside one it takes the glyphs' bytes 0x80-0x9F as controls (0x9A of
    // "╚" asks for its device attributes, whose answer then arrives as input).
    TempDir::write(file("run.sh"),
                   "cd " + dir_.string() + "\n" +
                       paneScript("export LANG=C.UTF-8 LC_ALL=C.UTF-8\nstty size > size.txt", "2> stderr.txt", "exit"));
    const Spawned xterm({"env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "xterm", "-b", "0", "-fa", "DejaVu Sans Mono", "-fs",
                         "12", "-geometry", "80x25+0+0", "-e", "sh", file("run.sh")});
    unsetenv("DISPLAY");
    ASSERT_GT(xterm.pid(), 0);
    const std::string window = shell(x + "timeout 10 xdotool search --sync --onlyvisible --class xterm | head -1");
    ASSERT_FALSE(window.empty()) << "no xterm window";
    const std::string id = window.substr(0, window.find('\n'));
    int width = 0, height = 0;
    const std::string geometry = shell(x + "xdotool getwindowgeometry --shell " + id);
    std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d\nHEIGHT=%d", &width, &height);
    ASSERT_TRUE(width > 0 && width % 80 == 0 && height % 25 == 0) << "not 80x25 cells: " << geometry;

    // At the menu: the program waits for a key, its first frame (with the mouse mode) sent.
    ASSERT_TRUE(waitUntil([&] { return exists("pid") && blockedIn(pid()) == SYS_ppoll; }, 10000ms))
        << slurp(file("stderr.txt"));
    ASSERT_EQ(slurp(file("size.txt")), "25 80\n") << "precondition: the terminal is 80x25";

    // The middle of cell (40,12), "VX Colors". xterm may not have taken the mouse mode from
    // the frame yet; a click before that is its own selection and reaches no program, so
    // it is tried again until the program reads one.
    const int cellWidth = width / 80, cellHeight = height / 25;
    const std::string click = x + "xdotool mousemove --window " + id + " " +
                              std::to_string(39 * cellWidth + cellWidth / 2) + " " +
                              std::to_string(11 * cellHeight + cellHeight / 2) + " click 1";
    const long before = processIo(pid()).readCalls;
    bool read = false;
    for (int tries = 0; tries < 5 && !read; ++tries) {
        shell(click);
        read = waitUntil([&] { return processIo(pid()).readCalls > before; }, 1000ms);
    }
    ASSERT_TRUE(read) << "the program read no click";
    ASSERT_TRUE(waitUntil([&] { return blockedIn(pid()) == SYS_ppoll; }));

    // Right steps the Border colour only in VX Colors (light blue, 9, to light green, 10);
    // on the main menu it does nothing, and in VX Defaults it changes another line.
    shell(x + "xdotool key --delay 150 Right Escape Escape y");
    ASSERT_TRUE(waitForStatus()) << slurp(file("stderr.txt"));
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfigWith({{4, "10"}, {27, "<DIR>"}}));
}

}  // namespace
}  // namespace doduv
