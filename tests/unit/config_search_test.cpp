// The search for VX.CFG: the candidates each path style builds, and which
// candidate is taken when files, directories, links and devices stand there.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/path_search.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

using Names = std::vector<std::string>;

TEST(PathSearch, CandidatesInBothStyles) {
    struct Case {
        PathStyle style;
        const char* list;
        Names expected;
    };
    const Case cases[] = {
        {PathStyle::dos, "E:\\TOOLS", {"VX.CFG", "E:\\TOOLS\\VX.CFG"}},
        {PathStyle::dos, "E:\\TOOLS\\", {"VX.CFG", "E:\\TOOLS\\VX.CFG"}},
        {PathStyle::dos, "A:", {"VX.CFG", "A:VX.CFG"}},
        {PathStyle::dos, ";C:\\DOS;;A:;", {"VX.CFG", "\\VX.CFG", "C:\\DOS\\VX.CFG", "\\VX.CFG", "A:VX.CFG"}},
        {PathStyle::dos, "", {"VX.CFG"}},
        {PathStyle::dos, "C:/X", {"VX.CFG", "C:/X\\VX.CFG"}},
        {PathStyle::host, "/usr/bin:/opt/vx/", {"VX.CFG", "/usr/bin/VX.CFG", "/opt/vx/VX.CFG"}},
        {PathStyle::host, "/a::b", {"VX.CFG", "/a/VX.CFG", "VX.CFG", "b/VX.CFG"}},
        {PathStyle::host, ":/a:", {"VX.CFG", "VX.CFG", "/a/VX.CFG", "VX.CFG"}},
        {PathStyle::host, "", {"VX.CFG"}},
        {PathStyle::host, "C:\\X;D:", {"VX.CFG", "C/VX.CFG", "\\X;D/VX.CFG", "VX.CFG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(pathCandidates("VX.CFG", c.list, c.style), c.expected);
    }
}

TEST(PathSearch, DosStyleTakesTheFirstExistingCandidate) {
    // Backslashes are ordinary bytes in a Linux file name, so the DOS names can stand in the scratch directory.
    TempDir dir;
    EXPECT_EQ(findOnPath("VX.CFG", "E:\\TOOLS;A:", PathStyle::dos), "");
    TempDir::write(dir.file("A:VX.CFG"), "a");
    EXPECT_EQ(findOnPath("VX.CFG", "E:\\TOOLS\\;A:", PathStyle::dos), "A:VX.CFG");
    TempDir::write(dir.file("E:\\TOOLS\\VX.CFG"), "e");
    EXPECT_EQ(findOnPath("VX.CFG", "E:\\TOOLS;A:", PathStyle::dos), "E:\\TOOLS\\VX.CFG");
    EXPECT_EQ(findOnPath("VX.CFG", "E:\\TOOLS\\;A:", PathStyle::dos), "E:\\TOOLS\\VX.CFG");
}

TEST(PathSearch, CurrentDirectoryWinsAndOnlyRegularFilesCount) {
    TempDir dir;
    const std::string one = dir.file("one"), two = dir.file("two");
    mkdir(one.c_str(), 0755);
    mkdir(two.c_str(), 0755);
    const std::string list = one + ":" + two;

    EXPECT_EQ(findOnPath("VX.CFG", list), "");
    mkdir((one + "/VX.CFG").c_str(), 0755);  // a directory of that name is passed over
    EXPECT_EQ(findOnPath("VX.CFG", list), "");
    TempDir::write(two + "/VX.CFG", "x");
    EXPECT_EQ(findOnPath("VX.CFG", list), two + "/VX.CFG");
    EXPECT_EQ(findOnPath("VX.CFG", one + ":" + two + "/"), two + "/VX.CFG");

    // Links: to a device or to nothing they are passed over; to a regular file they are taken as named.
    ASSERT_EQ(symlink("/dev/null", "VX.CFG"), 0);
    EXPECT_EQ(findOnPath("VX.CFG", list), two + "/VX.CFG");
    unlink("VX.CFG");
    ASSERT_EQ(symlink("missing", "VX.CFG"), 0);
    EXPECT_EQ(findOnPath("VX.CFG", list), two + "/VX.CFG");
    unlink("VX.CFG");
    ASSERT_EQ(symlink((two + "/VX.CFG").c_str(), "VX.CFG"), 0);
    EXPECT_EQ(findOnPath("VX.CFG", list), "VX.CFG");
    unlink("VX.CFG");

    // A piece naming a regular file: its candidate fails with ENOTDIR, and is passed over too.
    TempDir::write(dir.file("notes.txt"), "n");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("notes.txt/VX.CFG").c_str(), &st), -1);
    ASSERT_EQ(errno, ENOTDIR);
    EXPECT_EQ(findOnPath("VX.CFG", dir.file("notes.txt") + ":" + list), two + "/VX.CFG");
    EXPECT_EQ(findOnPath("VX.CFG", "notes.txt"), "");

    TempDir::write(dir.file("VX.CFG"), "here");
    EXPECT_EQ(findOnPath("VX.CFG", list), "VX.CFG");
}

TEST(PathSearch, EnvValue) {
    setenv("DODUV_TEST_VALUE", "a;b", 1);
    EXPECT_EQ(envValue("DODUV_TEST_VALUE"), "a;b");
    unsetenv("DODUV_TEST_VALUE");
    EXPECT_EQ(envValue("DODUV_TEST_VALUE"), "");
}

}  // namespace
}  // namespace doduv::test
