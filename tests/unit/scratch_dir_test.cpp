// The harness's folders: each made new with mkdtemp under TMPDIR, whatever an earlier run
// left there (a killed run of the same pid left its pid-named folders, and a later test
// that took one found its files), and gone with its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/reaper.h"

namespace doduv::test {
namespace {

class TmpdirAs {
   public:
    explicit TmpdirAs(const std::string& dir) : old_(temporaryBase()) { setenv("TMPDIR", dir.c_str(), 1); }
    ~TmpdirAs() { setenv("TMPDIR", old_.c_str(), 1); }

   private:
    std::string old_;
};

TEST(ScratchDirs, NeverTakeAFolderAnEarlierRunLeft) {
    const ScratchDir base("doduv-base");
    const TmpdirAs tmpdir(base.path());
    // The names the harness gave its folders by pid, as a killed run of this pid left them.
    std::vector<std::string> stale;
    for (const char* prefix : {"doduv-tmux-", "doduv-pty-", "doduv-test-"})
        for (const char* n : {"0", "1"}) {
            stale.push_back(prefix + std::to_string(getpid()) + "-" + n);
            const std::string dir = base.path() + "/" + stale.back();
            ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
            ASSERT_EQ(symlink("VX.CFG", (dir + "/link").c_str()), 0);
        }
    std::sort(stale.begin(), stale.end());
    {
        const TempDir first;
        const ScratchDir second("doduv-tmux", 0755), third("doduv-tmux", 0755), fourth("doduv-pty");
        const std::vector<std::string> made = {first.path(), second.path(), third.path(), fourth.path()};
        for (const std::string& dir : made) {
            SCOPED_TRACE(dir);
            EXPECT_EQ(std::filesystem::path(dir).parent_path(), base.path());
            EXPECT_EQ(std::find(stale.begin(), stale.end(), std::filesystem::path(dir).filename()), stale.end());
            EXPECT_EQ(namesIn(dir), std::vector<std::string>{});
            EXPECT_EQ(std::count(made.begin(), made.end(), dir), 1);
        }
        struct stat st {};
        ASSERT_EQ(stat(second.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        ASSERT_EQ(stat(fourth.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        TempDir::write(second.path() + "/VX.CFG", "left by the test");
    }
    // Each gone with its owner; what the earlier run left is as it was.
    EXPECT_EQ(namesIn(base.path()), stale);
    for (const std::string& dir : stale) EXPECT_EQ(namesIn(base.path() + "/" + dir), std::vector<std::string>{"link"});
}

// Whatever the test did to the modes of what it made, the folder goes.
TEST(ScratchDirs, GoesWithWhatItHoldsWhateverTheirModes) {
    std::string path;
    {
        const ScratchDir dir;
        path = dir.path();
        const std::string deep = path + "/a/b";
        std::filesystem::create_directories(deep);
        TempDir::write(deep + "/file", "x");
        chmod(deep.c_str(), 0);
        chmod((path + "/a").c_str(), 0500);
        chmod(path.c_str(), 0500);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace doduv::test
