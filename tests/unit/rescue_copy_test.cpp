// Where the user's version goes when a save cannot land, or when the run ends without
// saving: beside the file, else in TMPDIR, else nowhere, and the report says which.
#include "storage/rescue_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/report_escaping.h"
#include "config/config_file.h"
#include "ending/program_exit.h"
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

// ---- the version held for a way out that cannot save ----

using UnsavedCopy = RescueCopy;

std::string clauseNaming(const std::string& copy) { return "; your changes are in " + copy; }

// The one copy in dir, or empty: its name must be the file's with ".unsaved-" and six more.
std::string onlyCopyIn(const std::string& dir) {
    const std::vector<std::string> copies = unsavedCopiesIn(dir);
    EXPECT_LE(copies.size(), 1u);
    if (copies.empty()) return {};
    EXPECT_EQ(copies[0].size(), std::strlen("VX.CFG.unsaved-XXXXXX")) << copies[0];
    return dir + "/" + copies[0];
}

TEST_F(UnsavedCopy, TheLastVersionHeldIsWrittenOnceBesideTheFileAndNamed) {
    TempDir dir;
    prepareUnsavedCopy(dir.file("VX.CFG"));
    holdUnsavedVersion(oldFile);
    holdUnsavedVersion(savedFile);
    const std::string clause = writeUnsavedCopy(true);
    const std::string copy = onlyCopyIn(dir.path());
    ASSERT_FALSE(copy.empty()) << clause;
    EXPECT_EQ(clause, clauseNaming(copy));
    EXPECT_EQ(TempDir::read(copy), savedFile);
    EXPECT_EQ(statOf(copy).st_mode & 07777, 0600u);
    // A second way out (a signal during the first one's report) writes no second copy.
    holdUnsavedVersion(oldFile);
    EXPECT_EQ(writeUnsavedCopy(false), clause);
    EXPECT_EQ(onlyCopyIn(dir.path()), copy);
    EXPECT_EQ(TempDir::read(copy), savedFile);
}

TEST_F(UnsavedCopy, NothingHeldWritesNothing) {
    TempDir dir;
    prepareUnsavedCopy("VX.CFG");
    EXPECT_STREQ(writeUnsavedCopy(true), "");
    prepareUnsavedCopy("VX.CFG");
    holdUnsavedVersion(savedFile);
    dropUnsavedVersion();
    EXPECT_STREQ(writeUnsavedCopy(true), "");
    EXPECT_EQ(nameSet(dir.path()), Names({}));
}

// Beside the file where its directory takes one (a bare name: the current directory), else
// in TMPDIR, else the clause says none could be written; a name shown escaped.
TEST_F(UnsavedCopy, BesideElseInTheTemporaryDirectoryElseNowhere) {
    TempDir dir;
    prepareUnsavedCopy("VX.CFG");
    holdUnsavedVersion(savedFile);
    const std::string beside = writeUnsavedCopy(true), besideCopy = onlyCopyIn(".");
    ASSERT_FALSE(besideCopy.empty()) << beside;
    EXPECT_EQ(beside, clauseNaming(besideCopy.substr(2)));
    std::filesystem::remove(besideCopy);

    prepareUnsavedCopy(dir.file("gone/VX.CFG"));
    holdUnsavedVersion(savedFile);
    const std::string clause = writeUnsavedCopy(true);
    const std::string copy = onlyCopyIn(tmp_);
    ASSERT_FALSE(copy.empty()) << clause;
    EXPECT_EQ(clause, clauseNaming(copy));
    EXPECT_EQ(TempDir::read(copy), savedFile);

    setenv("TMPDIR", dir.file("gone too").c_str(), 1);
    prepareUnsavedCopy(dir.file("gone/VX.CFG"));
    holdUnsavedVersion(savedFile);
    EXPECT_STREQ(writeUnsavedCopy(true), "; no copy of your changes could be written either");

    ASSERT_EQ(mkdir(dir.file("new\nline").c_str(), 0700), 0);
    prepareUnsavedCopy(dir.file("new\nline/VX.CFG"));
    holdUnsavedVersion(savedFile);
    const std::string escaped = writeUnsavedCopy(true), raw = onlyCopyIn(dir.file("new\nline"));
    ASSERT_FALSE(raw.empty()) << escaped;
    EXPECT_EQ(escaped, clauseNaming(escapedForReport(raw)));
    EXPECT_NE(escaped.find("new\\nline/VX.CFG.unsaved-"), std::string::npos) << escaped;
}

// A version too large for the fixed room is never cut: none is written, and the clause says so.
TEST_F(UnsavedCopy, AVersionTooLargeIsNotCut) {
    TempDir dir;
    prepareUnsavedCopy("VX.CFG");
    holdUnsavedVersion(std::string(5000, 'x'));
    EXPECT_STREQ(writeUnsavedCopy(true), "; no copy of your changes could be written either");
    EXPECT_EQ(nameSet(dir.path()), Names({}));
}

// A save that could not land writes its own copy of the same version: the way out adds none.
TEST_F(UnsavedCopy, ASavesRescueCopyStandsInForTheVersionHeld) {
    TempDir dir;
    prepareUnsavedCopy("VX.CFG");
    holdUnsavedVersion(savedFile);
    const std::string saved = writeRescueCopy("", "VX.CFG", savedFile, systemFiles());
    EXPECT_STREQ(writeUnsavedCopy(true), "");
    EXPECT_EQ(nameSet(dir.path()), Names({saved}));
}

}  // namespace
}  // namespace doduv::test
