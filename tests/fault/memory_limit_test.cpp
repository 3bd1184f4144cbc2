// Out of memory, met where a user meets it: the real binary under an address-space limit
// (RLIMIT_AS) from 2.6 MB to 8 MB, below which the dynamic loader cannot even map the C
// library (from 1.2 MB for a static PIE, which cannot even start below about 1.9 MB). Every mode, and the editor in
// tmux, either does its work or ends with the one line "out of memory" and exit 12: never a signal, never "terminate
// called", the file as it was and nothing left beside it, the terminal restored.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/process_run.h"

namespace doduv::test {
namespace {

// The sanitizers reserve terabytes of address space before main: no limit here leaves them room.
#if !defined(__SANITIZE_ADDRESS__)

constexpr rlim_t kb = 1024;
// In a pane the program starts through env, a dynamic program that needs about this much.
constexpr rlim_t lowestInTerminal = 2600 * kb, highest = 8000 * kb;
const std::string outOfMemory = "doduv: out of memory (error 12)\n";

// The loader's own failure, before any of the program runs: it has no say in it. It fails
// mapping a library, or setting up the first thread's storage once the libraries fit. The
// loader is the program's, or that of a dynamic program that starts it (env in a pane).
bool dynamicLoaderFailed(int status, const std::string& err) {
    return status == 127 && (err.find("error while loading shared libraries") != std::string::npos ||
                             err == "cannot allocate TLS data structures for initial thread\n");
}

#if DODUV_STATIC_PIE
// A static PIE has no loader, and needs less: below what its own image needs it cannot
// start. execve fails (127, from the child that tried), the C library's start-up finds no
// room for its thread-local block (127 and its own line), or the kernel, past the point of
// no return, kills it with SIGSEGV before its first instruction, with nothing written.
constexpr rlim_t lowest = 1200 * kb;
bool loaderFailed(int status, const std::string& err) {
    return dynamicLoaderFailed(status, err) ||
           (status == 127 && (err.empty() || err.rfind("Fatal glibc error: ", 0) == 0));
}
bool startFailed(const ProcessResult& r) {
    return WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGSEGV && r.out.empty() && r.err.empty();
}
#else
constexpr rlim_t lowest = lowestInTerminal;
bool loaderFailed(int status, const std::string& err) { return dynamicLoaderFailed(status, err); }
bool startFailed(const ProcessResult&) { return false; }
#endif

// Exit 12 with the one line, the work done, or the loader's failure; never anything else.
void expectWorkOrOutOfMemory(const ProcessResult& r, const std::string& doneOut) {
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status) << ": " << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    const int code = r.exitCode();
    if (code == 12) {
        EXPECT_EQ(r.err, outOfMemory);
    } else if (!loaderFailed(code, r.err)) {
        EXPECT_EQ(code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doneOut);
    }
}

TEST(MemoryLimit, EveryModeDoesItsWorkOrEndsWithOneLineAndExitTwelve) {
    TempDir dir;
    const std::string old = defaultConfigWith({{4, " 9"}, {10, "D"}});  // " 9": a save rewrites it
    const std::string saved = defaultConfigWith({{4, "9"}, {10, "E"}, {27, "<DIR>"}});
    TempDir::write(dir.file("VX.CFG"), old);
    const std::string printed = runProcess({DODUV_BINARY, "--print", "VX.CFG"}, {.dir = dir.path(), .env = {}}).out;
    ASSERT_NE(printed.find("sortKey=D\n"), std::string::npos) << "precondition: an unlimited run reads the file";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } modes[] = {
        {{"--print", "VX.CFG"}, printed},
        {{"--get", "sortKey", "VX.CFG"}, "D\n"},
        {{"--check", "VX.CFG"}, ""},
        {{"--set", "borderColor=" + std::string(100000, '7'), "VX.CFG"}, ""},  // refused: exit 2
        {{"--set", "sortKey=E", "VX.CFG"}, ""},
    };
    std::set<int> codes;
    for (const auto& m : modes) {
        const bool saves = m.args[1] == "sortKey=E";
        int done = 0;
        bool ran = false;
        for (rlim_t limit = lowest; limit <= highest; limit += 20 * kb) {
            SCOPED_TRACE(m.args[0] + " " + m.args[1].substr(0, 20) + " under " + std::to_string(limit / kb) + " kB");
            TempDir::write(dir.file("VX.CFG"), old);
            std::vector<std::string> argv = {DODUV_BINARY};
            argv.insert(argv.end(), m.args.begin(), m.args.end());
            ProcessResult r = runProcess(argv, {.dir = dir.path(), .env = {}, .addressSpace = limit});
            if (r.exitCode() == 2 && r.err.rfind("doduv: borderColor: \"7777", 0) == 0) r.status = 0, r.err = "";
            // A start that fails comes only below every limit under which the program ran.
            const bool started = !startFailed(r) && !loaderFailed(r.exitCode(), r.err);
            if (!started && !ran) r.status = 127 << 8;
            ran = ran || started;
            expectWorkOrOutOfMemory(r, m.out);
            codes.insert(r.exitCode());
            done += r.exitCode() == 0;
            EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), saves && r.exitCode() == 0 ? saved : old);
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"VX.CFG"});
        }
        EXPECT_GT(done, 0) << m.args[0] << " never had the memory it needs";
    }
    EXPECT_EQ(codes.count(12), 1u) << "precondition: some limit was too low for the program, not for the loader";
    EXPECT_EQ(codes.count(127), 1u) << "precondition: the sweep starts below what the loader needs";
}

using MemoryLimitInTerminal = FaultRun;

// Started under each limit: the menu and a save, or the one line and exit 12 with the
// file as it was; the terminal as it was either way.
TEST_F(MemoryLimitInTerminal, TheEditorSavesOrEndsWithOneLineAndExitTwelve) {
    std::set<int> codes;
    for (rlim_t limit = lowestInTerminal; limit <= highest; limit += 100 * kb) {
        SCOPED_TRACE("under " + std::to_string(limit / kb) + " kB");
        newCase();
        const auto run = start(runDir(), DoduvPane::Options().withBefore("ulimit -v " + std::to_string(limit / kb)));
        if (run->waitForMenu()) {
            ASSERT_TRUE(run->quitAnswering('y'));
            ASSERT_TRUE(run->waitForEnd());
            expectRun(*run, Expected{0, {Content::saved}});
        } else {
            ASSERT_TRUE(run->waitForEnd());
            const int status = run->status();
            codes.insert(status);
            EXPECT_EQ(run->err().find("terminate called"), std::string::npos) << run->err();
            if (loaderFailed(status, run->err())) {
                EXPECT_EQ(contentOf(config()), Content::old);
                continue;
            }
            EXPECT_EQ(run->err(), outOfMemory);
            expectRun(*run, Expected{12, {Content::old}});
        }
    }
    // A static PIE needs less than env, which starts it in a pane, so no limit here is too
    // low for it and not for env; the runs without a terminal above reach its exit 12.
    if (!DODUV_STATIC_PIE) {
        EXPECT_EQ(codes.count(12), 1u) << "precondition: some limit was too low for the program, not for the loader";
    }
}

#endif

}  // namespace
}  // namespace doduv::test
