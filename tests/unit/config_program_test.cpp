// The whole program in-process around the settings file: the default file and
// its notice at first start, Y and N at the quit prompt, and a stop at a bad number.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/config_file.h"
#include "shell/startup.h"
#include "support/config_fixture.h"
#include "support/frame_text.h"
#include "support/harness.h"
#include "support/screen_recorder.h"

namespace doduv::test {
namespace {

// Drives the program with scripted keys and checks what it leaves behind: the screen, the settings
// file, the exit code and the message. The string given to TestProgram is the keyboard input, and
// a ScreenRecorder attached before the run keeps the screen as it stood before each key was read.
// Some tests go through runProgram from start to quit, while others call load or the notice alone
// to look at one step. The scratch directory has to exist before the program runs, since VX.CFG is
// looked for and created there.
const std::string noticeLines[] = {
    "A Default Configuration File (VX.CFG) Has Been Created In The Current",
    " Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory ",
    "That Is Located In Your PATH Statement.",
};
// Columns count from 1 and centre the text: 69 characters give (81 - 69) / 2 = 6, and 39 give 21.
// The second line starts with a blank of its own, so its first letter stands in column 7.
const int noticeColumns[] = {6, 6, 21};

TEST(ConfigProgram, FirstStartCreatesTheDefaultFileShowsTheNoticeAndWaitsForOneKey) {
    TempDir dir;
    // The x answers the notice, Escape leaves the menu for the quit prompt, and n quits without
    // saving.
    TestProgram t("x" + key::escape + "n");
    ScreenRecorder screens(t);
    std::string message;
    EXPECT_EQ(runProgram(t.program, t.file, message), 0);
    EXPECT_EQ(message, "");
    EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), fileOf(defaultLines()));
    EXPECT_EQ(t.file.configPath, "VX.CFG");
    // One screen for each of the three keys. This is an ASSERT because the screens are indexed
    // below.
    ASSERT_EQ(screens.size(), 3u);

    // Written from the top of a blank screen, in the start-up colours, the cursor already hidden.
    const Screenshot& notice = screens.beforeKey(0);
    EXPECT_FALSE(notice.cursorVisible);
    // clang-format off
    EXPECT_FRAME(notice.cells, {1, 1, 80, 25}, {{'n', startColors}},
        "                                                                                \n"
        "                                                                                \n"
        "     A Default Configuration File (VX.CFG) Has Been Created In The Current      \n"
        "      Directory.  When You Exit DODUV You MUST Move VX.CFG To A Directory       \n"
        "                    That Is Located In Your PATH Statement.                     \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n"
        "                                                                                \n",
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n");
    // clang-format on
    // The one key after the notice is taken, then the title screen and the menu are up.
    EXPECT_EQ(screens.beforeKey(1).text(25, 1, 30), "VX Configuration Program v1.05");
    // The arguments are column, row and number of characters, so this reads 17 cells of the bottom
    // row from column 32.
    EXPECT_EQ(screens.beforeKey(1).text(32, 25, 17), "Press F1 For Help");
}

TEST(ConfigProgram, NoticeKeyIsKeptAsReadAndTheNewFileIsLoaded) {
    TempDir dir;
    TestProgram t("x");
    // Started low on the screen: the notice scrolls up from there.
    t.console().moveTo(1, 23);
    // Attached before load, since the screen wanted is the one standing when load waits for its
    // key.
    ScreenRecorder screens(t);
    load(t);
    // The key that dismisses the notice is not thrown away: it stays in lastKey, just as a key
    // read elsewhere would be seen.
    EXPECT_EQ(t.program.lastKey, 'x');
    EXPECT_EQ(t.terminal.reads, 1);
    EXPECT_EQ(t.file.configPath, "VX.CFG");
    // Reading back the file just created gives the same record as a default-constructed Settings,
    // so the two sets of defaults must be changed together.
    EXPECT_EQ(t.program.settings, Settings{});
    const Screenshot& shown = screens.beforeKey(0);
    // The text starts two rows below the cursor, so from row 23 it would take rows 25 to 27 and
    // leave the cursor on 28. Scrolling by three brings it to rows 22 to 24.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown.text(1, 22 + i, 80), rowWith(noticeColumns[i], noticeLines[i]));
    EXPECT_EQ(shown.text(1, 25, 80), std::string(80, ' '));
}

// Why the file cannot be saved, on the first line, and where changes go, on the next two;
// written as the new file's notice is, from the cursor in the start-up colours.
TEST(ConfigProgram, UnwritableNoticeSaysWhyAndWhereTheChangesGo) {
    // The columns follow the same centring, rounded down: the 60 characters of the first text give
    // (81 - 60) / 2 = 10.
    const struct {
        Unwritable why;
        int column;
        const char* line;
    } cases[] = {
        {Unwritable::permission, 10, "The Configuration File Cannot Be Written: Permission Denied."},
        {Unwritable::readOnlyFileSystem, 5, "The Configuration File Cannot Be Written: Its File System Is Read-Only."},
        {Unwritable::notPermitted, 4, "The Configuration File Cannot Be Written: It Is Immutable Or Append-Only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestProgram t;
        t.console().moveTo(1, 4);
        // Colours unlike the start-up ones, so that a notice written in whatever colour was
        // current would fail below.
        t.console().setTextAttr(attr(yellow, blue));
        showUnwritableNotice(t.console(), c.why);
        // All 25 rows are compared, so text on a row that should be blank is caught as well.
        for (int row = 1; row <= 25; ++row) {
            const std::string want =
                row == 6   ? rowWith(c.column, c.line)
                : row == 7 ? rowWith(6, "You May Still Edit It, But Changes You Save Will Go To A Rescue Copy")
                : row == 8 ? rowWith(9, "Named When You Exit DODUV; The File Itself Will Stay As It Is.")
                           : std::string(80, ' ');
            EXPECT_EQ(rowText(t.console(), row), want) << "row " << row;
            for (int x = 1; x <= 80; ++x) {
                // Colour is checked only under visible characters; that of blank cells is left
                // open. Columns count from 1 and the string from 0, hence x - 1.
                if (want[size_t(x - 1)] != ' ') {
                    EXPECT_EQ(attrAt(t.console(), x, row), startColors) << x << "," << row;
                }
            }
        }
        EXPECT_EQ(t.console().cursorX(), 1);
        // From row 4 the text takes rows 6 to 8, and the cursor ends at the start of the row after
        // it.
        EXPECT_EQ(t.console().cursorY(), 9);
    }
}

TEST(ConfigProgram, YesWritesTheRecordNoLeavesTheFile) {
    const auto lines = withLine(withLine(withLine(defaultLines(), 4, "99999"), 27, "JUNK"), 17, "9999");
    const std::string original = fileOf(lines) + "after line 86";
    struct Case {
        const char* answer;
        std::string expected;
    };
    const Case cases[] = {
        {"n", original},
        {"N", original},
        {"y", fileOf(withLine(withLine(withLine(lines, 4, "-31073"), 27, "<DIR>"), 17, "1"))},
        {"Y", fileOf(withLine(withLine(withLine(lines, 4, "-31073"), 27, "<DIR>"), 17, "1"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new directory for each answer, so a file saved in one case cannot reach the next.
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), original);
        // The file exists, so no key goes to a notice. Enter is sent at the quit prompt to show
        // that it is not taken as an answer.
        TestProgram t(key::escape + key::enter + c.answer);
        std::string message;
        EXPECT_EQ(runProgram(t.program, t.file, message), 0);
        // Had Enter ended the program, the answer after it would still be waiting here.
        EXPECT_EQ(t.terminal.keysLeft(), 0u);
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), c.expected);
    }
}

TEST(ConfigProgram, DirectWritesFromTheFileChooseTheWritePath) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(defaultLines(), 17, "0")));
    TestProgram t(key::escape + "n");
    std::string message;
    EXPECT_EQ(runProgram(t.program, t.file, message), 0);
    EXPECT_EQ(t.console().writeCounts.direct, 0u);
    // 2000 is 80 times 25, the cells of one full screen; the lower bound leaves room for further
    // drawing.
    EXPECT_GE(t.console().writeCounts.videoService, 2000u);
}

TEST(ConfigProgram, BadNumberStopsBeforeAnythingIsDrawn) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), fileOf(withLine(defaultLines(), 4, "12x")));
    // No keys are scripted, because the program has to stop before it asks for one.
    TestProgram t;
    std::string message;
    // The stop comes back from runProgram as its return value and message, not as an exception the
    // test must catch.
    EXPECT_EQ(runProgram(t.program, t.file, message), 106);
    EXPECT_EQ(message, "doduv: VX.CFG: line 4: invalid number \"12x\" (error 106)");
    // The counts are unsigned, so their sum is 0 only when neither write path was used. The load
    // must therefore stay ahead of the first drawing.
    EXPECT_EQ(t.console().writeCounts.direct + t.console().writeCounts.videoService, 0u);
}

}  // namespace
}  // namespace doduv::test
