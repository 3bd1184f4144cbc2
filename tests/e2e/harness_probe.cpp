// A test binary for the harness's own tests (harness_test.cpp), not a test of the suite:
// each test here starts what the suite's tests start (a doduv under strace in a tmux pane,
// one on a pseudo-terminal, a background writer) and writes down what it started in the
// file DODUV_PROBE_STATE names, a line each: "dir PATH", "socket PATH", "process PID
// STARTED NAME", then "ready". The harness's test kills it or lets it fail, then looks
// for what is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "e2e/probe_state.h"
#include "support/harness.h"
#include "support/process_run.h"
#include "support/pty_driver.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

std::string stateFile() {
    const char* path = std::getenv("DODUV_PROBE_STATE");
    return path != nullptr ? path : "/dev/null";
}

void note(const std::string& line) { std::ofstream(stateFile(), std::ios::app) << line << "\n"; }

void noteTree(pid_t root) {
    for (const pid_t p : processTree(processId(root))) {
        std::string name = slurp("/proc/" + std::to_string(p) + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        note("process " + std::to_string(p) + " " + std::to_string(processId(p).started) + " " + name);
    }
}

class Probe : public TerminalRun {
   protected:
    void startAll() {
        if (!straceCanTrace()) DODUV_SKIP("strace cannot trace here (no strace, or no ptrace)");
        tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "2> stderr.txt",
                                "exec sleep 120", "strace -f -o trace.txt -e trace=read"));
        ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
        pty_ = std::make_unique<PtyRun>(dir_.string(), PtyRun::usualEnvironment());
        ASSERT_TRUE(pty_->readUntil([](const TerminalModel& m) { return m.text(7, 35, 9) == "Main Menu"; }));
        writer_ = std::make_unique<StartedProcess>(
            std::vector<std::string>{"sh", "-c", "while :; do date >> writer.txt; sleep 0.1; done"},
            ProcessOptions{.dir = dir_.string(), .env = {}});
        note("dir " + dir_.string());
        note("socket " + tmux_->socket());
        note("process " + std::to_string(tmux_->serverPid()) + " " +
             std::to_string(processId(tmux_->serverPid()).started) + " tmux");
        noteTree(pid_t(std::atoi(tmux_->display("#{pane_pid}").c_str())));
        noteTree(pty_->pid());
        noteTree(writer_->pid());
        note("ready");
    }
    std::unique_ptr<PtyRun> pty_;
    std::unique_ptr<StartedProcess> writer_;
};

TEST_F(Probe, HoldsItsChildrenUntilKilled) {
    startAll();
    if (HasFatalFailure() || IsSkipped()) return;
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

TEST_F(Probe, FailsWithItsChildrenRunning) {
    startAll();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(false) << "failing on purpose, everything still running";
}

TEST(ProbeLeaks, LeavesAProcessRunning) {
    const std::string pid = shell("sleep 120 > /dev/null 2>&1 & echo $!");
    note("process " + std::to_string(std::atoi(pid.c_str())) + " " +
         std::to_string(processId(std::atoi(pid.c_str())).started) + " sleep");
    note("ready");
}

// Run after one of the above in the same process: nothing it wrote down is there any more,
// its teardown (or the check after it) having ended it before the process ends.
TEST(ProbeAfter, FindsNothingLeftOfTheTestBefore) {
    const ProbeState s = probeStateOf(slurp(stateFile()));
    for (const std::vector<std::string>& paths : {s.dirs, s.sockets})
        for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& [id, name] : s.processes) EXPECT_FALSE(running(id)) << name << " " << id.pid;
}

}  // namespace
}  // namespace doduv::test
