// Where the user's version goes when a save cannot land: beside the file, else in
// TMPDIR, else nowhere, and the report says which.
#include "storage/rescue_copy.h"

#include <errno.h>
#include <fcntl.h>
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
    FailingFiles besideFull({{"write", EIO}, {"write", ENOSPC, 2}});
    e = stopOf([&] { save(t, besideFull); });
    expectRescue(e.message, tmp_ + "/", savedFile);
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));

    FailingFiles nowhere({{"write", EIO}, {"write", ENOSPC, 2}, {"write", ENOSPC, 3}});
    e = stopOf([&] { save(t, nowhere); });
    EXPECT_EQ(e.message,
              "doduv: VX.CFG: cannot write the new copy: Input/output error; it is unchanged; no copy "
              "of your changes could be written either (error 5)");
    EXPECT_EQ(nameSet(dir.path()), Names({"VX.CFG"}));
    EXPECT_EQ(TempDir::read("VX.CFG"), oldFile);
}

// NAME.unsaved-XXXXXX past the directory's limit of 255 bytes: NAME is cut, never
// inside a UTF-8 sequence, and the copy still lands.
TEST_F(RescueCopy, NameTooLongForTheDirectoryIsCutShort) {
    const std::string e = "\xc3\xa9";  // é, two bytes
    std::string accented = "x";
    for (int i = 0; i < 121; ++i) accented += e;  // 243 bytes; byte 240 is inside an é
    struct Case {
        std::string name, kept;
    };
    const Case cases[] = {
        {std::string(245, 'n'), std::string(240, 'n')},
        {std::string(241, 'n'), std::string(240, 'n')},
        {std::string(240, 'n'), std::string(240, 'n')},
        {accented, accented.substr(0, 239)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " bytes");
        TempDir dir;
        if (c.kept != c.name) {
            // Uncut, the name would not fit.
            ASSERT_LT(open((c.name + ".unsaved-XXXXXX").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), 0);
            ASSERT_EQ(errno, ENAMETOOLONG);
        }
        const std::string copy = writeRescueCopy(dir.path() + "/", c.name, savedFile, systemFiles());
        const std::string name = copy.substr(copy.rfind('/') + 1);
        EXPECT_EQ(name.substr(0, name.size() - 6), c.kept + ".unsaved-") << copy;
        EXPECT_EQ(TempDir::read(copy), savedFile);
        EXPECT_EQ(nameSet(dir.path()), Names({name}));
    }
}

}  // namespace
}  // namespace doduv::test
