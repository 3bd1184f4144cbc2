// The limits a run meets: a file-size limit at the save and at the creation of the
// default file (EFBIG, 27, through the ordinary failure path), a kill in the middle of
// the creation and a second run started meanwhile (the file appears whole or not at
// all), a 1 GB settings file (read no further than line 86, in bounded memory), and one
// whose first MiB holds neither line 86 nor its end (refused with 27 before any screen).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

constexpr int fileTooLarge = 27;

using Limits = FaultRun;

// The default file's notice, one key, then Q and N: an ordinary first run.
void firstRun(const DoduvPane& run) {
    ASSERT_TRUE(run.waitForNotice()) << run.screen().raw;
    run.send("x");
    ASSERT_TRUE(run.quitAnswering('n'));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.status(), 0) << run.err();
}

TEST_F(Limits, FileSizeLimitAtTheSave) {
    newCase();
    const auto run = runSave(runDir(), DoduvPane::Options().withBefore("ulimit -f 0"));
    // Neither the copy nor a rescue copy can be written anywhere; none is left half written.
    expectRun(*run, Expected{fileTooLarge, {Content::old}}.rescuedIn(Rescue::nowhere));
    EXPECT_NE(run->err().find("cannot write the new copy: File too large; it is unchanged; no copy of your changes "
                              "could be written either (error 27)"),
              std::string::npos)
        << run->err();
    EXPECT_EQ(namesIn(run->temporaryDir()), std::vector<std::string>{});
}

TEST_F(Limits, FileSizeLimitAtTheCreationLeavesNoFileAndTheNextRunMakesIt) {
    newCase(false);
    const auto limited = start(runDir(), DoduvPane::Options().withBefore("ulimit -f 0"));
    ASSERT_TRUE(limited->waitForEnd());
    EXPECT_EQ(limited->status(), fileTooLarge);
    EXPECT_EQ(limited->err(), "doduv: VX.CFG: cannot write it: File too large (error 27)\n");
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{});
    EXPECT_TRUE(limited->terminalRestored());

    const auto next = start(runDir(), {}, caseFile("next"));
    firstRun(*next);
    EXPECT_EQ(contentOf(config()), Content::fresh);
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

class KilledCreation : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        strace_ = usableStrace();
        if (strace_.empty()) DODUV_SKIP("strace is not installed or cannot trace here (no ptrace)");
    }
    // The creation's first sync held for seconds: the new file is written under its
    // temporary name, not yet linked into place.
    DoduvPane::Options heldAtTheSync() const {
        return DoduvPane::underStrace(strace_,
                                      "-o /dev/null -e trace=fsync -e inject=fsync:delay_enter=3000000:when=1");
    }
    std::string strace_;
};

TEST_F(KilledCreation, SigkillInTheMiddleLeavesNoSettingsFile) {
    newCase(false);
    const auto killed = start(runDir(), heldAtTheSync());
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& name : namesIn(runDir()))
            if (name.rfind(".doduv-", 0) == 0) return true;
        return false;
    })) << "no temporary file";
    const pid_t pid = killed->programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(killed->waitForEnd());
    EXPECT_FALSE(std::filesystem::exists(config()));

    // The next run finds no settings file and makes it anew; the killed run's temporary
    // file, which nothing can remove after SIGKILL, is hidden and is not read.
    const auto next = start(runDir(), {}, caseFile("next"));
    firstRun(*next);
    EXPECT_EQ(contentOf(config()), Content::fresh);
}

TEST_F(KilledCreation, SecondRunStartedMeanwhileIsNeverReplaced) {
    newCase(false);
    const auto held = start(runDir(), heldAtTheSync());
    ASSERT_TRUE(waitUntil([&] { return namesIn(runDir()).size() == 1; }));
    // The second run makes the file while the first waits; the first then reads that file.
    const auto second = start(runDir(), {}, caseFile("second"));
    ASSERT_TRUE(second->waitForNotice());
    const ino_t made = inodeOf(config());
    ASSERT_TRUE(held->waitForMenu()) << held->screen().raw;
    ASSERT_TRUE(held->quitAnswering('n'));
    ASSERT_TRUE(held->waitForEnd());
    EXPECT_EQ(held->status(), 0) << held->err();
    second->send("x");
    ASSERT_TRUE(second->quitAnswering('n'));
    ASSERT_TRUE(second->waitForEnd());
    EXPECT_EQ(inodeOf(config()), made);
    EXPECT_EQ(contentOf(config()), Content::fresh);
    EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
}

// The largest resident set the process has had, in kB, from /proc.
long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The peak resident memory of a run that has loaded the file at the menu, then saves it.
long peakAtTheMenu(const DoduvPane& run) {
    EXPECT_TRUE(run.waitForMenu()) << run.screen().raw;
    const long kb = peakResidentKb(run.programPid());
    EXPECT_TRUE(run.quitAnswering('y'));
    EXPECT_TRUE(run.waitForEnd());
    return kb;
}

TEST_F(Limits, HugeSparseFileIsReadOnlyToLine86InBoundedMemory) {
    newCase();
    const auto baselineRun = start(runDir(), {}, caseFile("baseline"));
    const long baseline = peakAtTheMenu(*baselineRun);

    struct Case {
        const char* what;
        std::string head;  // the bytes before the hole
        off_t hole;        // then this many zero bytes (a sparse hole)
    };
    const std::string old = oldConfig();
    std::string lf = old;
    std::erase(lf, '\r');
    // A line of 256 MB no longer streams past: reading stops after the first MiB, below.
    const Case cases[] = {
        {"86 short lines, then 1 GB", old, off_t(1) << 30},
        // The search for a CR reads the first MiB, and holds none of it.
        {"86 LF lines, then 1 GB", lf, off_t(1) << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newCase(false);
        ASSERT_TRUE(writeSparse(config(), c.head, off_t(c.head.size()) + c.hole));
        const auto run = start(runDir());
        const long peak = peakAtTheMenu(*run);
        EXPECT_EQ(run->status(), 0) << run->err();
        std::cout << c.what << ": peak resident memory " << peak << " kB, with an ordinary file " << baseline
                  << " kB\n";
        EXPECT_LT(peak - baseline, 1024) << "kB more than with an ordinary file (" << baseline << " kB)";
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(peak, 10 * 1024) << "kB at peak";
#endif
        // Saved, the file is the 86 lines again.
        EXPECT_EQ(slurp(config()), savedConfig());
    }
}

// The editor refuses such a file before its first screen: the report, the terminal and
// the shell's screen back, the file as it was.
TEST_F(Limits, FileWithoutLine86InItsFirstMiBIsRefusedBeforeAnyScreen) {
    const std::string old = oldConfig();
    const size_t line29 = [&] {
        size_t at = 0;
        for (int i = 1; i < 29; ++i) at = old.find("\r\n", at) + 2;
        return at;
    }();
    struct Case {
        const char* what;
        std::string head;  // then zeros up to size
        off_t size;
    };
    const Case cases[] = {
        {"a line of 256 MB", old.substr(0, line29), off_t(256) << 20},
        {"1 TiB of zeros", "", off_t(1) << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newCase(false);
        ASSERT_TRUE(writeSparse(config(), c.head, c.size));
        const auto run = start(runDir());
        ASSERT_TRUE(run->waitForEnd());
        EXPECT_EQ(run->status(), fileTooLarge);
        EXPECT_EQ(run->err(),
                  "doduv: VX.CFG: cannot read it: File too large: neither line 86 nor the end of the file comes "
                  "within its first 1 MiB (error 27)\n");
        EXPECT_TRUE(run->terminalRestored());
        EXPECT_TRUE(run->shellScreenBack()) << run->screen().raw;
        EXPECT_EQ(std::filesystem::file_size(config()), uintmax_t(c.size));
        EXPECT_EQ(namesIn(runDir()), std::vector<std::string>{"VX.CFG"});
    }
}

}  // namespace
}  // namespace doduv::test
