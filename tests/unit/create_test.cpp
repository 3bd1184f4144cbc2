// The default file: made whole under another name and linked into place, with or
// without hard links, never in place of a file that appeared meanwhile, and leaving
// nothing behind when any step fails.
#include "storage/create.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "ending/program_exit.h"
#include "settings/config_writer.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class Creation : public StorageScratch {};

TEST_F(Creation, NewFileNeverReplacesOneThatExists) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), "theirs");
    EXPECT_FALSE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), "theirs");
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

// A second run creating the default file meanwhile: its file is read, never replaced,
// whether the new file is linked into place or, without hard links, renamed.
TEST_F(Creation, FileAppearingBeforeTheCreationIsReadNotReplaced) {
    for (const std::string placing : {"link", "renameNoReplace"}) {
        SCOPED_TRACE(placing);
        TempDir dir;
        const std::string theirs = fileOf(withLine(defaultLines(), 4, "4"));
        FailingFiles files(placing == "link" ? std::vector<FailingFiles::Fault>{}
                                             : std::vector<FailingFiles::Fault>{{"link", EPERM}});
        files.before = [&](const std::string& op) {
            if (op == placing && !std::filesystem::exists("VX.CFG")) TempDir::write(dir.file("VX.CFG"), theirs);
        };
        TestProgram t;  // no keys: the notice's wait would fail the test
        load(t, files);
        EXPECT_EQ(t.program.settings.borderColor, 4);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), theirs);
        EXPECT_EQ(t.terminal.reads, 0);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

// Neither hard links nor a rename that refuses to replace: another creator that makes its
// file with an exclusive create before any step of the last way of placing either finds the
// name taken or keeps its file, and then this run reads it. Before the rename is the moment a
// look at the name followed by a plain rename would replace it.
TEST_F(Creation, WithoutLinksOrANoReplaceRenameAFileMadeMeanwhileIsNeverReplaced) {
    for (const std::string moment : {"open", "flock", "rename"}) {
        SCOPED_TRACE("another creator before " + moment);
        TempDir dir;
        const std::string theirs = fileOf(withLine(defaultLines(), 4, "4"));
        FailingFiles files({{"link", EPERM}, {"renameNoReplace", EINVAL}});
        std::optional<bool> made;  // whether the other creator made its file
        files.before = [&](const std::string& op) {
            if (made || op != moment || files.count("renameNoReplace") == 0) return;
            const int fd = ::open(dir.file("VX.CFG").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            made = fd >= 0;
            if (fd >= 0) {
                ASSERT_EQ(::write(fd, theirs.data(), theirs.size()), ssize_t(theirs.size()));
                ::close(fd);
            }
        };
        TestProgram t("x");
        load(t, files);
        ASSERT_TRUE(made.has_value()) << "precondition: the last way of placing was taken";
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), *made ? theirs : newFileConfig());
        EXPECT_EQ(t.program.settings.borderColor, *made ? 4 : 9);
        EXPECT_EQ(t.terminal.reads, *made ? 0 : 1) << "the notice's key is read only by the run that made the file";
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

// Eight runs let go at once, half without links or a rename that refuses to replace: one
// makes the file, and every other one reads it whole.
TEST_F(Creation, RunsCreatingAtOnceWithAndWithoutLinksMakeOneFileAndReadItWhole) {
    enum Outcome { readIt = 10, madeIt, readPart, stopped };
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> runs;
        for (int i = 0; i < 8; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid > 0) {
                runs.push_back(pid);
                continue;
            }
            ::close(go[1]);
            char byte;
            (void)!::read(go[0], &byte, 1);
            FailingFiles files(i % 2 ? std::vector<FailingFiles::Fault>{{"link", EPERM}, {"renameNoReplace", EINVAL}}
                                     : std::vector<FailingFiles::Fault>{});
            Outcome outcome = stopped;
            try {
                const LoadedConfig loaded = loadConfig(files);
                outcome = loaded.settings.borderColor != 9 ? readPart : loaded.created ? madeIt : readIt;
            } catch (const ProgramExit&) {
            }
            _exit(outcome);
        }
        ::close(go[0]);
        ::close(go[1]);  // all at once
        std::vector<int> outcomes;
        for (const pid_t pid : runs) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcomes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), madeIt), 1);
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), readIt), 7);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    }
}

TEST_F(Creation, NewFileAppearsWholeWithTheUsualModeWithOrWithoutHardLinks) {
    const std::vector<FailingFiles::Fault> neitherLinkNorNoReplace = {{"link", EPERM}, {"renameNoReplace", EINVAL}};
    // ENOSYS: what a kernel, or a C library built without renameat2, answers.
    const std::vector<FailingFiles::Fault> noRenameat2 = {{"link", EPERM}, {"renameNoReplace", ENOSYS}};
    for (const auto& faults :
         {std::vector<FailingFiles::Fault>{}, {{"link", EPERM}}, neitherLinkNorNoReplace, noRenameat2}) {
        SCOPED_TRACE(faults.empty() ? "plain" : faults.back().op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files(faults);
        load(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), newFileConfig());
        EXPECT_EQ(statOf("VX.CFG").st_nlink, 1u);
        EXPECT_EQ(statOf("VX.CFG").st_mode & 0777, 0666 & ~currentMask());
        // Made with that mode, not widened afterwards: a default ACL's mask comes from it.
        EXPECT_EQ(files.count("fchmod"), 0);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
        // The file is written and synced under another name before it appears.
        EXPECT_LT(files.firstCall("fsync"), files.firstCall("link"));
    }
}

TEST_F(Creation, DirectoryNamedLikeTheFileStopsInsteadOfLooping) {
    TempDir dir;
    mkdir(dir.file("VX.CFG").c_str(), 0755);
    TestProgram t;
    const ProgramExit e = stopOf([&] { load(t); });
    EXPECT_EQ(e.code, EEXIST);
    EXPECT_TRUE(e.message.ends_with("(error " + std::to_string(EEXIST) + ")")) << e.message;
    EXPECT_EQ(t.terminal.reads, 0);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
}

TEST_F(Creation, FailedCreationLeavesNoFile) {
    struct Case {
        std::vector<FailingFiles::Fault> faults;
        const char* what;
    };
    const Case cases[] = {
        {{{"mkstemp", EACCES}}, "create"},
        {{{"write", ENOSPC}}, "write"},
        {{{"write", EFBIG}}, "write"},
        {{{"fsync", EIO}}, "write"},
        {{{"close", EIO}}, "close"},
        {{{"link", EIO}}, "create"},
        {{{"link", EPERM}, {"renameNoReplace", EINVAL}, {"rename", EIO}}, "create"},
    };
    for (const Case& c : cases) {
        const FailingFiles::Fault& last = c.faults.back();
        SCOPED_TRACE(last.op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files(c.faults);
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, last.err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot " + std::string(c.what) + " it: " + errorTail(last.err));
        EXPECT_EQ(nameSet(dir.path()), Names{});
        EXPECT_EQ(t.terminal.reads, 0);
    }
}

}  // namespace
}  // namespace doduv::test
