// The limits a run meets: a file-size limit at the save and at the creation of the
// default file (EFBIG, 27, through the ordinary failure path), a kill in the middle of
// the creation and a second run started meanwhile (the file appears whole or not at
// all), a 1 GB settings file (read no further than line 86, in bounded memory), one
// whose first MiB holds neither line 86 nor its end (refused with 27 before any screen),
// a descriptor limit of 4 to 7, and a file name too long for its rescue copy's ending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
using LimitsAsRoot = FaultRun;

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

class KilledCreation : public StraceRun {
   protected:
    // The creation's first sync held for seconds: the new file is written under its
    // temporary name, not yet linked into place.
    DoduvPane::Options heldAtTheSync() const {
        return DoduvPane::underStrace(strace_,
                                      "-o /dev/null -e trace=fsync -e inject=fsync:delay_enter=3000000:when=1");
    }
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

// Whatever the descriptor limit, the change is saved, or a rescue copy the report names
// holds it, or the run ends before anything was changed, the file as it was. One
// descriptor beyond the standard three is all a save needs: the in-place rewrite takes
// no second one, and the rescue copy is made once the file is closed.
TEST_F(Limits, DescriptorLimitsOfFourToSeven) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime checks memory through a pipe of its own, and fails the run
    // when it cannot make one: the limits are tried with room for it, where a copy fits and
    // the in-place rewrite is not asked for.
    constexpr int runtime = 4;
#else
    constexpr int runtime = 0;
#endif
    bool reachedTheMenu = false;
    for (const bool editor : {false, true}) {
        bool savedYet = false;
        for (int n = 4 + runtime; n <= 7 + runtime; ++n) {
            SCOPED_TRACE(std::string(editor ? "the editor" : "--set") + ", ulimit -n " + std::to_string(n));
            newCase();
            const ino_t inode = inodeOf(config());
            DoduvPane::Options options = DoduvPane::Options().withBefore("ulimit -n " + std::to_string(n));
            if (!editor) options.withArguments("--set sortKey=E VX.CFG");
            const auto run = start(runDir(), options);
            const bool atTheMenu = editor && run->waitForMenu();
            if (atTheMenu) {
                reachedTheMenu = true;
                ASSERT_TRUE(run->quitAnswering('y'));
            }
            ASSERT_TRUE(run->waitForEnd());
            const std::string err = run->err(), version = editor ? savedConfig() : savedWith(10, "E");
            if (editor && !atTheMenu) {
                // Too few to open the terminal: a one-line report, and nothing changed.
                EXPECT_NE(run->status(), 0);
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
                EXPECT_EQ(contentOf(config()), Content::old);
            } else if (run->status() == 0) {
                EXPECT_EQ(slurp(config()), version);
                // At the lowest limit that saves there is no descriptor for a copy: the
                // file itself is rewritten.
                if (!savedYet && runtime == 0) {
                    EXPECT_EQ(inodeOf(config()), inode);
                }
                savedYet = true;
            } else {
                EXPECT_EQ(contentOf(config()), Content::old);
                const size_t named = err.find("; your changes are in ");
                ASSERT_NE(named, std::string::npos) << err;
                std::string copy = err.substr(named + 22, err.rfind(" (error ") - named - 22);
                if (copy[0] != '/') copy = runDir() + "/" + copy;
                EXPECT_EQ(slurp(copy), version) << copy;
            }
            EXPECT_TRUE(run->terminalRestored());
        }
    }
    EXPECT_TRUE(reachedTheMenu) << "no limit tried reaches the menu: the editor's save was not tried";
}

// A name of 245 bytes leaves no room for ".unsaved-XXXXXX" within the 255 a directory
// takes: the rescue copy's name is cut. The directory nobody may write takes no copy
// beside the file; the file, where nobody may write it, is rewritten in place.
TEST_F(LimitsAsRoot, LongNameInADirectoryTheUserCannotWrite) {
    if (!isRoot()) DODUV_SKIP("setpriv needs root");
    const std::string nobody = asNobody();
    if (nobody.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    const std::string name(245, 'n');
    for (const bool writable : {true, false}) {
        for (const bool editor : {false, true}) {
            SCOPED_TRACE(std::string(editor ? "the editor" : "--set") + (writable ? ", the file writable" : ""));
            newCase(false);
            const std::string file = runDir() + "/" + name;
            TempDir::write(file, oldConfig());
            chmod(file.c_str(), writable ? 0666 : 0644);
            const std::string version = editor ? savedConfig() : savedWith(10, "E");
            RunEnd end;
            if (editor) {
                const auto run = runSave(runDir(), DoduvPane::Options().withPrefix(nobody).withArguments(name));
                ASSERT_TRUE(run->ended()) << run->screen().raw;
                end = {run->status(), run->err(), run->temporaryDir()};
            } else {
                end = runSet({"sortKey=E"}, nobody, name);
            }
            if (writable) {
                EXPECT_EQ(end.status, 0) << end.err;
                EXPECT_EQ(slurp(file), version);
                continue;
            }
            EXPECT_EQ(end.status, EACCES) << end.err;
            EXPECT_EQ(slurp(file), oldConfig());
            const std::vector<std::string> copies = namesIn(end.temporaryDir);
            ASSERT_EQ(copies.size(), 1u) << end.err;
            EXPECT_EQ(copies[0].rfind(std::string(240, 'n') + ".unsaved-", 0), 0u) << copies[0];
            EXPECT_EQ(copies[0].size(), 255u);
            EXPECT_EQ(slurp(end.temporaryDir + "/" + copies[0]), version);
            EXPECT_NE(end.err.find("; your changes are in " + end.temporaryDir + "/" + copies[0] + " (error 13)"),
                      std::string::npos)
                << end.err;
        }
    }
}

}  // namespace
}  // namespace doduv::test
