// Removing a test's folder stops at a file system mounted inside it: what a bind mount
// shows belongs to its source, which must outlive a mount the teardown could not undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fault/fault_support.h"
#include "support/reaper.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

TEST(ScratchRemovalAsRoot, StopsAtAMountInsideTheFolder) {
    if (!isRoot()) DODUV_SKIP("mounting needs root");
    const ScratchDir source("doduv-bind-source");
    TempDir::write(source.path() + "/keep", "the source's own");
    std::string inside;
    {
        const ScratchDir dir;
        inside = dir.path() + "/mounted";
        std::filesystem::create_directory(inside);
        if (!succeeds("mount --bind " + shellQuoted(source.path()) + " " + shellQuoted(inside) + " 2>/dev/null"))
            DODUV_SKIP("cannot bind-mount here");
        TempDir::write(dir.path() + "/file", "the test's");
    }
    EXPECT_EQ(TempDir::read(source.path() + "/keep"), "the source's own");
    EXPECT_TRUE(std::filesystem::exists(inside)) << "the mount point was removed";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(inside).parent_path() / "file"));
    succeeds("umount " + shellQuoted(inside));
    removeTree(std::filesystem::path(inside).parent_path());
}

}  // namespace
}  // namespace doduv::test
