// The record the end steps remove: only a file not yet finished, whether
// it is a save's copy or the default file's temporary file.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/config_file.h"
#include "ending/program_exit.h"
#include "ending/unfinished_file.h"
#include "settings/config_writer.h"
#include "storage/create.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class PendingFiles : public StorageScratch {};

TEST_F(PendingFiles, SignalHandlerRemovesOnlyAnUnfinishedFile) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);

    // As if an ending signal came in while the copy was being synced.
    FailingFiles files;
    Names during;
    files.before = [&](const std::string& op) {
        if (op != "fsync" || !during.empty()) return;
        during = nameSet(dir.path());
        removeUnfinishedFile();
    };
    ProgramExit e = stopOf([&] { save(t, files); });
    EXPECT_EQ(during.size(), 2u);
    EXPECT_EQ(e.code, ENOENT);  // the rename finds its copy gone
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), oldFile);
    EXPECT_EQ(nameSet(dir.path()).size(), 2u);  // VX.CFG and the rescue copy

    // The temporary file of a new one goes too, and nothing appears; a finished one stays.
    TempDir empty;
    FailingFiles creating;
    creating.before = [&](const std::string& op) {
        if (op == "write") removeUnfinishedFile();
    };
    e = stopOf([&] { createNewFile("VX.CFG", newFileConfig(), creating); });
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(nameSet(empty.path()), Names{});
    ASSERT_TRUE(createNewFile("VX.CFG", newFileConfig(), systemFiles()));
    removeUnfinishedFile();
    EXPECT_EQ(TempDir::read(empty.file("VX.CFG")), newFileConfig());
}

}  // namespace
}  // namespace doduv::test
