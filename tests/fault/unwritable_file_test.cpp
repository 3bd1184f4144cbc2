// A file this user cannot write is said to be so before the title screen, in a notice drawn
// as the new file's is (centred lines in the start-up colours from the cursor), closed by
// one key; then the title screen and the menu, and a save ends, as the notice says, with
// the changes in a rescue copy and the file as it was. The real binary in tmux, as another
// user (setpriv) on root's file and as root on a read-only bind mount; a file the user may
// write, whatever its directory allows, shows no notice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/screens.h"
#include "fault/fault_support.h"
#include "support/harness.h"
#include "support/skip.h"

namespace doduv::test {
namespace {

const std::string firstLine = "The Configuration File Cannot Be Written: ",
                  secondLine = "You May Still Edit It, But Changes You Save Will Go To A Rescue Copy",
                  thirdLine = "Named When You Exit DODUV; The File Itself Will Stay As It Is.";

class UnwritableFileAsRoot : public FaultRun {
   protected:
    void SetUp() override {
        FaultRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isRoot()) DODUV_SKIP("setpriv and mounts need root");
        nobody_ = asNobody();
        if (nobody_.empty()) DODUV_SKIP("setpriv cannot change to the user nobody here");
    }

    // The whole pane: blank in the start-up colours but for the notice's three lines from
    // row `top` (the cursor's row after the two empty lines), each centred: the first from
    // `column`, the others from 6 and 9. The hidden cursor stands on the first line's first cell.
    void expectNotice(const DoduvPane& run, int top, const std::string& reason, int column,
                      const std::vector<std::string>& above = {}) {
        const std::string line1 = rowWith(column, firstLine + reason);
        ASSERT_TRUE(waitUntil([&] { return run.screen().row(top) == line1; })) << run.screen().block(1, 1, 80, 25);
        const std::string onFirstLine = std::to_string(column - 1) + "," + std::to_string(top - 1) + " 0";
        EXPECT_TRUE(waitUntil([&] { return run.cursor() == onFirstLine; })) << run.cursor();
        std::vector<std::string> glyphs(25, std::string(80, ' '));
        for (size_t i = 0; i < above.size(); ++i) glyphs[i] = above[i];
        glyphs[size_t(top - 1)] = line1;
        glyphs[size_t(top)] = rowWith(6, secondLine);
        glyphs[size_t(top + 1)] = rowWith(9, thirdLine);
        const std::vector<std::string> inks(25, std::string(80, 'n'));
        expectFrame(run.screen(), 1, 1, glyphs, inks, Palette::colors16, {{'n', startColors}});
    }

    // One key closes it; the title screen and the menu follow as on any start.
    void expectKeyGoesOn(const DoduvPane& run) {
        run.send("x");
        ASSERT_TRUE(waitUntil([&] { return menuShown(run.screen()); })) << run.screen().raw;
        Capture menu;
        ASSERT_TRUE(waitUntil([&] { return (menu = run.screen()).raw == run.screen().raw; }));
        expectScreen(menu, menuScreen(10), Palette::colors16, screenLegend);
    }

    // A change (the first setting of VX Defaults), then Q and Y.
    void changeAndSave(const DoduvPane& run) {
        run.send("\r\x1b[C\x1b");
        ASSERT_TRUE(waitUntil([&] { return menuShown(run.screen()) && run.screen().at(30, 10).bg == 7; }));
        ASSERT_TRUE(run.quitAnswering('y'));
        ASSERT_TRUE(run.waitForEnd());
    }

    std::string nobody_;
};

// Root's file, mode 0644, in root's directory: nobody may read it, not write it.
TEST_F(UnwritableFileAsRoot, AnotherUsersFileIsSaidToBeUnwritableAndItsSaveKeepsTheChanges) {
    newCase();
    const auto run = start(runDir(), DoduvPane::Options().withPrefix(nobody_));
    expectNotice(*run, 3, "Permission Denied.", 10);
    expectKeyGoesOn(*run);
    changeAndSave(*run);
    expectRun(*run, Expected{13, {Content::old}, "", "644", {}, Rescue::temporary, savedWith(17, "0")});
}

// Read-only for everyone, root included: the bind mount's own flag, the file's mode untouched.
TEST_F(UnwritableFileAsRoot, AFileOnAReadOnlyBindMountIsSaidToBeSo) {
    newCase();
    if (!mount("--bind " + shellQuoted(runDir()), runDir()) ||
        !succeeds("mount -o remount,ro,bind " + shellQuoted(runDir())))
        DODUV_SKIP("cannot bind-mount here");
    ASSERT_NE(access(config().c_str(), W_OK), 0) << "precondition: the mount is read-only";
    const auto run = start(runDir());
    expectNotice(*run, 3, "Its File System Is Read-Only.", 5);
    expectKeyGoesOn(*run);
    changeAndSave(*run);
    expectRun(*run, Expected{30, {Content::old}, "", "644", {}, Rescue::temporary, savedWith(17, "0")});
}

// Immutable or append-only (chattr): root may not write it either. An append-only file can
// be opened for writing only to append, which a save never does, though faccessat says yes.
TEST_F(UnwritableFileAsRoot, AnImmutableOrAppendOnlyFileIsSaidToBeSo) {
    for (const char* flag : {"i", "a"}) {
        SCOPED_TRACE(std::string("chattr +") + flag);
        newCase();
        if (!succeeds("chattr +" + std::string(flag) + " " + shellQuoted(config()) + " 2>/dev/null"))
            DODUV_SKIP("the file system of " << dir_ << " has no such flag");
        const Undo cleared{"chattr -i -a " + shellQuoted(config())};
        const auto run = start(runDir());
        expectNotice(*run, 3, "It Is Immutable Or Append-Only.", 4);
        expectKeyGoesOn(*run);
        changeAndSave(*run);
        expectRun(*run, Expected{1, {Content::old}, "", "644", {}, Rescue::beside, savedWith(17, "0")});
    }
}

// No file anywhere, and a umask that leaves the new file read-only for its owner: the new
// file's notice, its key, then this one below it, and its key.
TEST_F(UnwritableFileAsRoot, ANewFileTheUmaskLeftReadOnlyGetsBothNotices) {
    newCase(false);
    ASSERT_EQ(chown(runDir().c_str(), 65534, 65534), 0);
    const auto run = start(runDir(), DoduvPane::Options().withPrefix(nobody_).withBefore("umask 0277"));
    ASSERT_TRUE(run->waitForNotice()) << run->screen().raw;
    run->send("k");
    const std::vector<std::string> newFileNotice = {
        rowWith(1, ""),
        rowWith(1, ""),
        rowWith(6, "A Default Configuration File (VX.CFG) Has Been Created In The Current"),
        rowWith(6, " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory "),
        rowWith(21, "That Is Located In Your PATH Statement."),
    };
    expectNotice(*run, 8, "Permission Denied.", 10, newFileNotice);
    EXPECT_EQ(modeOf(config()), "400");
    expectKeyGoesOn(*run);
    ASSERT_TRUE(run->quitAnswering('n'));
    ASSERT_TRUE(run->waitForEnd());
    EXPECT_EQ(run->status(), 0) << run->err();
}

// Whatever the directory allows, a file the user may write is saved: no notice, the menu first.
TEST_F(UnwritableFileAsRoot, AWritableFileShowsNoNotice) {
    const struct {
        const char* what;
        mode_t dirMode, fileMode;
        bool asNobody;
    } cases[] = {
        {"nobody, a file all may write in root's directory", 0755, 0666, true},
        {"root, a file nobody may write", 0755, 0444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newCase();
        chmod(runDir().c_str(), c.dirMode);
        chmod(config().c_str(), c.fileMode);
        const auto run = start(runDir(), DoduvPane::Options().withPrefix(c.asNobody ? nobody_ : ""));
        // The notice would wait for a key: the menu coming up by itself means there was none.
        ASSERT_TRUE(waitUntil([&] { return menuShown(run->screen()) || run->ended(); }, 10000ms));
        ASSERT_TRUE(menuShown(run->screen())) << run->screen().raw;
        changeAndSave(*run);
        expectRun(*run, Expected{0, {Content::other}, "", ""});
        EXPECT_EQ(slurp(config()), savedWith(17, "0"));
        EXPECT_FALSE(run->unwritableNoticeShown());
    }
}

}  // namespace
}  // namespace doduv::test
