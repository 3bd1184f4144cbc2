// Reading VX.CFG through the real binary: a file whose CR LF became LF reads as its CR LF
// form in every mode, --check says so, and every save writes CR LF again; a file whose
// first MiB holds neither line 86 nor its end is refused in every mode with exit 27,
// counted in the bytes the process read (/proc/PID/io), never by a timer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process_run.h"
#include "support/tmux_harness.h"

namespace doduv::test {
namespace {

// The default file with values unlike those at the end of data, entry 2 among them.
std::string crLfFile() { return defaultConfigWith({{4, "3"}, {10, "E"}, {29, "EXE  "}, {30, "12"}}); }

std::string lfOnly(std::string bytes) {
    std::erase(bytes, '\r');
    return bytes;
}

struct MeasuredRun {
    ProcessResult result;
    uint64_t bytesRead = 0;  // rchar: every byte its read calls returned
};

class FileReading : public ::testing::Test {
   protected:
    // The binary in the scratch directory with PATH empty; the bytes it read are taken from
    // /proc while it is a zombie, after its end and before it is reaped.
    MeasuredRun doduv(std::vector<std::string> args) const {
        args.insert(args.begin(), DODUV_BINARY);
        StartedProcess p(args, {.dir = dir_.path(), .env = {"PATH="}});
        siginfo_t info{};
        EXPECT_EQ(waitid(P_PID, id_t(p.pid()), &info, WEXITED | WNOWAIT), 0);
        MeasuredRun run;
        std::ifstream io("/proc/" + std::to_string(p.pid()) + "/io");
        for (std::string line; std::getline(io, line);)
            if (line.rfind("rchar: ", 0) == 0) run.bytesRead = std::stoull(line.substr(7));
        EXPECT_GT(run.bytesRead, 0u) << "no rchar in /proc/" << p.pid() << "/io";
        run.result = p.finish();
        return run;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
    TempDir dir_;
};

TEST_F(FileReading, LfOnlyFileReadsAsItsCrLfFormAndSavesAsCrLf) {
    TempDir::write(file("VX.CFG"), crLfFile());
    const ProcessResult printed = doduv({"--print"}).result;
    ASSERT_EQ(printed.exitCode(), 0) << printed.err;
    ASSERT_EQ(doduv({"--set", "sortKey=S"}).result.exitCode(), 0);
    const std::string savedCrLf = TempDir::read(file("VX.CFG"));

    TempDir::write(file("VX.CFG"), lfOnly(crLfFile()));
    const ProcessResult lfPrinted = doduv({"--print"}).result;
    EXPECT_EQ(lfPrinted.exitCode(), 0) << lfPrinted.err;
    EXPECT_EQ(lfPrinted.out, printed.out);
    const ProcessResult got = doduv({"--get", "borderColor"}).result;
    EXPECT_EQ(got.out, "3\n") << got.err;

    // --check says so in one line, before any value it finds outside the editors' domains.
    ProcessResult checked = doduv({"--check"}).result;
    EXPECT_EQ(checked.exitCode(), 1);
    EXPECT_EQ(checked.err,
              "doduv: VX.CFG: line ends are LF only; VX reads such a file as zeros; a save writes CR LF\n");
    TempDir::write(file("other.cfg"), lfOnly(defaultConfigWith({{4, "0"}})));
    checked = doduv({"--check", "other.cfg"}).result;
    EXPECT_EQ(checked.exitCode(), 1);
    EXPECT_EQ(checked.err,
              "doduv: other.cfg: line ends are LF only; VX reads such a file as zeros; a save writes CR LF\n"
              "doduv: other.cfg: line 4: borderColor=0: not a screen colour; allowed: 1 to 15\n");

    const ProcessResult set = doduv({"--set", "sortKey=S"}).result;
    EXPECT_EQ(set.exitCode(), 0) << set.err;
    EXPECT_EQ(TempDir::read(file("VX.CFG")), savedCrLf);
    EXPECT_EQ(doduv({"--check"}).result.exitCode(), 0);
}

// A file that a stray tool left with LF line ends, saved by the editor's Y: its values
// come back in CR LF lines, not the zeros the lister's reading would give.
class LfFileInTheEditor : public TerminalRun {};

TEST_F(LfFileInTheEditor, YWritesTheValuesBackInCrLfLines) {
    TempDir::write(file("VX.CFG"), lfOnly(crLfFile()));
    tmux_->start(paneScript("export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "2> stderr.txt",
                            "stty -g > stty.after; exec sleep 60", "env PATH="));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    tmux_->send("q");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(tmux_->capture()); })) << tmux_->capture().raw;
    tmux_->send("y");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")),
              defaultConfigWith({{4, "3"}, {10, "E"}, {27, "<DIR>"}, {29, "EXE  "}, {30, "12"}}));
    expectTerminalRestored();
}

TEST_F(FileReading, FileWithoutLine86InItsFirstMiBIsRefusedInEveryModeAfterReadingLittle) {
    constexpr uint64_t mib = 1 << 20;
    TempDir::write(file("VX.CFG"), crLfFile());
    const MeasuredRun ordinary = doduv({"--print"});
    ASSERT_EQ(ordinary.result.exitCode(), 0) << ordinary.result.err;

    // 86 lines, then a GiB of zeros: line 86 ends the reading.
    ASSERT_TRUE(writeSparse(file("VX.CFG"), crLfFile(), off_t(1) << 30));
    const MeasuredRun padded = doduv({"--print"});
    EXPECT_EQ(padded.result.exitCode(), 0) << padded.result.err;
    EXPECT_EQ(padded.result.out, ordinary.result.out);
    EXPECT_LT(padded.bytesRead, ordinary.bytesRead + 16384);

    // truncate -s 1T: the first MiB read twice at most (once to look for a CR), then one byte more.
    ASSERT_TRUE(writeSparse(file("VX.CFG"), "", off_t(1) << 40));
    const std::string report =
        "doduv: VX.CFG: cannot read it: File too large: neither line 86 nor the end of the file comes within its "
        "first 1 MiB (error 27)\n";
    const std::vector<std::vector<std::string>> modes = {
        {"--print"},
        {"--print", "--json"},
        {"--get", "borderColor"},
        {"--check"},
        {"--set", "borderColor=1"},
        {"--print", "VX.CFG"},
        {"--set", "borderColor=1", "VX.CFG"},
    };
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode[0] + (mode.size() > 1 ? " " + mode.back() : ""));
        const MeasuredRun refused = doduv(mode);
        EXPECT_EQ(refused.result.exitCode(), 27);
        EXPECT_EQ(refused.result.err, report);
        EXPECT_EQ(refused.result.out, "");
        // More than the file's first MiB shows the measure counts the file's reads at all.
        EXPECT_GT(refused.bytesRead, ordinary.bytesRead + mib);
        EXPECT_LE(refused.bytesRead, ordinary.bytesRead + 2 * mib + 1);
    }
    EXPECT_EQ(std::filesystem::file_size(file("VX.CFG")), uint64_t(1) << 40);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"VX.CFG"});
}

}  // namespace
}  // namespace doduv::test
