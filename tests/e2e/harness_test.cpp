// The harness's own promises, through a test binary of its own (harness_probe.cpp): a
// test killed with SIGKILL leaves no process, no tmux server and no folder behind; a test
// that fails ends what it started in its own teardown; and a test that leaves a process
// running fails, and the process is ended.
#include "support/harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/probe_state.h"
#include "support/process_run.h"
#include "support/reaper.h"
#include "support/skip.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

class HarnessProbe : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!haveTmux()) DODUV_SKIP("tmux is not installed");
        if (shell("command -v strace").empty()) DODUV_SKIP("strace is not installed");
    }

    // The probe's TMPDIR: everything the probe makes is in it, so it must end empty.
    ScratchDir tmp_{"doduv-probe-tmp", 0755};
    ScratchDir notes_{"doduv-probe-notes"};

    std::string stateFile() const { return notes_.path() + "/state"; }

    std::unique_ptr<StartedProcess> probe(const std::string& filter) const {
        return std::make_unique<StartedProcess>(
            std::vector<std::string>{DODUV_HARNESS_PROBE, "--gtest_filter=" + filter},
            ProcessOptions{
                .dir = "",
                .env = {"TMPDIR=" + tmp_.path(), "DODUV_PROBE_STATE=" + stateFile(), "DODUV_REQUIRE_ALL=1"}});
    }

    ProbeState state() const { return probeStateOf(slurp(stateFile())); }

    static bool serverAnswers(const std::string& socket) {
        return shell("tmux -S " + shellQuoted(socket) + " has-session 2>/dev/null && echo yes") == "yes\n";
    }

    // What of the probe's is still there, or nothing: its processes (and any other this
    // test started, the probe's reaper included), a server on its socket, its folders.
    std::string left(const ProbeState& s) const {
        std::string out;
        for (const auto& [id, name] : s.processes)
            if (running(id)) out += "running: " + name + " " + std::to_string(id.pid) + "\n";
        for (const pid_t p : markedProcesses()) out += "running: " + commandLine(p) + " " + std::to_string(p) + "\n";
        for (const std::string& socket : s.sockets)
            if (serverAnswers(socket)) out += "a server answers on " + socket + "\n";
        for (const std::string& name : namesIn(tmp_.path())) out += "in the probe's TMPDIR: " + name + "\n";
        return out;
    }
};

TEST_F(HarnessProbe, KilledTestLeavesNoProcessServerOrFolder) {
    auto run = probe("Probe.HoldsItsChildrenUntilKilled");
    ASSERT_TRUE(waitUntil([&] { return state().ready; }, 20000ms)) << slurp(stateFile());
    const ProbeState s = state();
    // What the kill must end is there: two doduv, one under strace, a server that answers.
    ASSERT_EQ(s.named("doduv"), 2) << slurp(stateFile());
    ASSERT_EQ(s.named("strace"), 1) << slurp(stateFile());
    ASSERT_EQ(s.sockets.size(), 1u);
    ASSERT_TRUE(serverAnswers(s.sockets[0]));
    ASSERT_EQ(s.dirs.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(s.dirs[0]));

    ASSERT_EQ(kill(run->pid(), SIGKILL), 0);
    const ProcessResult end = run->finish();
    ASSERT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL) << end.out;
    EXPECT_TRUE(waitUntil([&] { return left(s).empty(); }, 20000ms)) << left(s);
}

TEST_F(HarnessProbe, FailedTestEndsWhatItStartedInItsTeardown) {
    const ProcessResult r =
        probe("Probe.FailsWithItsChildrenRunning:ProbeAfter.FindsNothingLeftOfTheTestBefore")->finish();
    const ProbeState s = state();
    ASSERT_TRUE(s.ready) << r.out;
    EXPECT_EQ(r.exitCode(), 1) << r.out;
    EXPECT_NE(r.out.find("failing on purpose"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[  FAILED  ] Probe.FailsWithItsChildrenRunning ("), std::string::npos) << r.out;
    // Checked inside the probe before it exited, so its teardown did it, not its reaper.
    EXPECT_NE(r.out.find("[       OK ] ProbeAfter.FindsNothingLeftOfTheTestBefore ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("left processes running"), std::string::npos) << r.out;
    EXPECT_TRUE(waitUntil([&] { return left(s).empty(); })) << left(s);
}

TEST_F(HarnessProbe, ProcessLeftRunningFailsTheTestAndIsEnded) {
    const ProcessResult r =
        probe("ProbeLeaks.LeavesAProcessRunning:ProbeAfter.FindsNothingLeftOfTheTestBefore")->finish();
    const ProbeState s = state();
    ASSERT_TRUE(s.ready) << r.out;
    ASSERT_EQ(s.named("sleep"), 1) << slurp(stateFile());
    EXPECT_EQ(r.exitCode(), 1) << r.out;
    EXPECT_NE(r.out.find("the test left processes running (now killed):\n  " +
                         std::to_string(s.processes[0].first.pid) + ": sleep 120"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[  FAILED  ] ProbeLeaks.LeavesAProcessRunning ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[       OK ] ProbeAfter.FindsNothingLeftOfTheTestBefore ("), std::string::npos) << r.out;
    EXPECT_TRUE(waitUntil([&] { return left(s).empty(); })) << left(s);
}

}  // namespace
}  // namespace doduv::test
