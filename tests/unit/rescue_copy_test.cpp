// Where the user's version goes when a save cannot land: beside the file, else in
// TMPDIR, else nowhere, and the report says which.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/program_exit.h"
#include "storage/config_file.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class RescueCopy : public StorageScratch {};

TEST_F(RescueCopy, RescueCopyGoesToTheTemporaryDirectoryElseTheReportSaysSo) {
    TempDir dir;
    TestProgram t;
    loadOldAndEdit(t);
    // The copy's create fails (mkstemp 1), then the rescue beside it (2): the rescue lands in TMPDIR.
    FailingFiles besideRefused({{"mkstemp", EIO}, {"mkstemp", EACCES, 2}});
    ProgramExit e = stopOf([&] { save(t, besideRefused); });
    EXPECT_EQ(e.code, EIO);
    expectRescue(e.message, tmp_ + "/", savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));

    // A rescue cut short is removed before the next place is tried.
    FailingFiles besideFull({{"write", ENOSPC}, {"write", ENOSPC, 2}});
    e = stopOf([&] { save(t, besideFull); });
    expectRescue(e.message, tmp_ + "/", savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));

    FailingFiles nowhere({{"write", ENOSPC}, {"write", ENOSPC, 2}, {"write", ENOSPC, 3}});
    e = stopOf([&] { save(t, nowhere); });
    EXPECT_EQ(e.message,
              "doduv: VX.CFG: cannot write the new copy: No space left on device; it is unchanged; no copy "
              "of your changes could be written either (error 28)");
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
}

}  // namespace
}  // namespace doduv::test
