// The default file: made whole under another name and linked into place, with or
// without hard links, never in place of a file that appeared meanwhile, and leaving
// nothing behind when any step fails.
#include "storage/create.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/program_exit.h"
#include "settings/config_writer.h"
#include "storage/config_file.h"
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

TEST_F(Creation, NewFileAppearsWholeWithTheUsualModeWithOrWithoutHardLinks) {
    const std::vector<FailingFiles::Fault> neitherLinkNorNoReplace = {{"link", EPERM}, {"renameNoReplace", EINVAL}};
    for (const auto& faults : {std::vector<FailingFiles::Fault>{}, {{"link", EPERM}}, neitherLinkNorNoReplace}) {
        SCOPED_TRACE(faults.empty() ? "plain" : faults.back().op);
        TempDir dir;
        TestProgram t("x");
        FailingFiles files(faults);
        load(t, files);
        EXPECT_EQ(TempDir::read("VX.CFG"), newFileConfig());
        EXPECT_EQ(statOf("VX.CFG").st_nlink, 1u);
        EXPECT_EQ(statOf("VX.CFG").st_mode & 0777, 0666 & ~currentMask());
        // Made with that mode, not widened afterwards: a default ACL's mask comes from it.
        EXPECT_EQ(std::count(files.calls.begin(), files.calls.end(), "fchmod"), 0);
        EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
        // The file is written and synced under another name before it appears.
        const auto at = [&](const char* op) {
            return std::find(files.calls.begin(), files.calls.end(), op) - files.calls.begin();
        };
        EXPECT_LT(at("fsync"), at("link"));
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
