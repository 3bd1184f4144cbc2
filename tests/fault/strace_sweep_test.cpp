// A save under strace fault injection, one system call of the save path at a time:
// each openat, write, fchmod, fsync, close and rename first fails with an errno, then
// gets SIGTERM, then SIGHUP. VX.CFG must end byte for byte old or new, no copy may be
// left beside it, the exit code must be the errno when the failure came before the
// rename, and the terminal must be back as it was.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fault/fault_support.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

const std::string traced = "openat,write,fsync,fchmod,rename,close";

struct Call {
    std::string name;
    int n;  // as strace's when= counts that call
};

std::string callName(const std::string& line) {
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    return call.substr(0, call.find('('));
}

// Every traced call after the last key read that touches dir (or renames), in order.
std::vector<Call> savePath(const std::string& trace, const std::string& dir) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t lastKey = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (callName(lines[i]) == "read" &&
            (lines[i].find("</dev/tty") != std::string::npos || lines[i].find("</dev/pts") != std::string::npos))
            lastKey = i;
    std::map<std::string, int> count;
    std::vector<Call> path;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string call = callName(lines[i]);
        if (("," + traced + ",").find("," + call + ",") == std::string::npos) continue;
        const int n = ++count[call];
        const bool onPath = lines[i].find("<" + dir + ">") != std::string::npos ||
                            lines[i].find("<" + dir + "/") != std::string::npos || call == "rename";
        if (i > lastKey && onPath) path.push_back({call, n});
    }
    return path;
}

class StraceSweep : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        strace_ = shell("command -v strace");
        while (!strace_.empty() && strace_.back() == '\n') strace_.pop_back();
        if (strace_.empty()) DODUV_SKIP("strace is not installed");
        if (!succeeds(strace_ + " -f -o /dev/null -e trace=close true 2>/dev/null"))
            DODUV_SKIP("strace cannot trace here (no ptrace)");
    }

    DoduvPane::Options traceOptions(const std::string& extra) const {
        // LeakSanitizer cannot run under ptrace.
        return DoduvPane::Options()
            .withPrefix(strace_ + " -f -y -o " + shellQuoted(caseFile("trace")) + " " + extra)
            .withEnv("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0");
    }

    // One injection; retried when terminal timing moved the counted call off the save path.
    std::unique_ptr<DoduvPane> inject(const Call& call, const std::string& spec) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            newCase();
            auto run = runSave(runDir(), traceOptions("-e trace=" + traced + " -e inject=" + call.name + ":" + spec +
                                                      ":when=" + std::to_string(call.n)));
            if (!run->ended()) return run;
            std::istringstream trace(slurp(caseFile("trace")));
            std::string prev;
            for (std::string line; std::getline(trace, line); prev = line) {
                // An injected error marks its call; an injected signal shows right after it.
                const bool signal =
                    line.find("--- SIGTERM ") != std::string::npos || line.find("--- SIGHUP ") != std::string::npos;
                const std::string& hit = signal ? prev : line;
                if ((signal || line.find("INJECTED") != std::string::npos) &&
                    (hit.find("<" + runDir()) != std::string::npos || hit.find(" rename(") != std::string::npos))
                    return run;
            }
        }
        ADD_FAILURE() << "the injection did not hit the save path's " << call.name << " #" << call.n;
        return nullptr;
    }

    std::string strace_;
};

TEST_F(StraceSweep, EveryCallOfTheSaveFailsOrIsInterrupted) {
    newCase();
    const auto clean = runSave(runDir(), traceOptions("-e trace=" + traced + ",read"));
    ASSERT_TRUE(clean->ended());
    ASSERT_EQ(clean->status(), 0) << clean->err();
    ASSERT_EQ(contentOf(config()), Content::saved);
    const std::string mode = modeOf(config());
    const std::vector<Call> path = savePath(slurp(caseFile("trace")), runDir());
    size_t renameAt = path.size();
    std::string shown;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i].name == "rename" && renameAt == path.size()) renameAt = i;
        shown += path[i].name + " " + std::to_string(path[i].n) + " ";
    }
    ASSERT_LT(renameAt, path.size()) << "no rename in the save path: " << shown;
    std::cout << "save path: " << shown << "\n";

    // None of these sends the save to its in-place fallback.
    const std::map<std::string, std::pair<std::string, int>> errorFor = {
        {"openat", {"EMFILE", 24}}, {"write", {"ENOSPC", 28}}, {"fchmod", {"EPERM", 1}},
        {"fsync", {"EIO", 5}},      {"close", {"EIO", 5}},     {"rename", {"EXDEV", 18}},
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const Call& call = path[i];
        const auto& [errName, errNumber] = errorFor.at(call.name);
        const bool beforeTheRename = i <= renameAt;
        {
            SCOPED_TRACE(call.name + " #" + std::to_string(call.n) + " " + errName);
            if (const auto run = inject(call, "error=" + errName))
                expectRun(
                    *run,
                    {beforeTheRename ? errNumber : 0, {beforeTheRename ? Content::old : Content::saved}, "", mode});
        }
        for (const auto& [sig, code] : {std::pair{"SIGTERM", 143}, std::pair{"SIGHUP", 129}}) {
            SCOPED_TRACE(call.name + " #" + std::to_string(call.n) + " " + sig);
            if (const auto run = inject(call, std::string("signal=") + sig))
                expectRun(*run, {code, {Content::old, Content::saved}, "", mode});
        }
    }

    // The one create error that sends the save to its fallback: rewriting the file in place.
    SCOPED_TRACE(path[0].name + " #" + std::to_string(path[0].n) + " EACCES, in-place fallback");
    if (const auto run = inject(path[0], "error=EACCES")) expectRun(*run, {0, {Content::saved}, "", mode});
}

}  // namespace
}  // namespace doduv::test
