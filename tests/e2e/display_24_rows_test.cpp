// A terminal of exactly 24 rows shows the 80x25 screen without its row 24, which on every
// screen holds only the title screen's shade: each screen of the system, seen at 80x25 and
// then with the same terminal at 80x24, must show rows 1-23 and 25 alike (glyphs and
// colours), the cursor in the same cell, and come back whole at 80x25.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/harness.h"
#include "support/tmux_harness.h"

namespace doduv {
namespace {

using namespace test;

// The first cell of rows 1-23 that looks different, as "(x,y)", or empty; b shows the
// screen from column 1 + offset.
std::string differenceAbove24(const Capture& a, const Capture& b, int offset = 0) {
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x)
            if (!sameLook(a.at(x, y), b.at(x + offset, y)))
                return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return "";
}

class Display24Rows : public TerminalRun {
   protected:
    // The same screen at width x 24 as at 80x25 less row 24, centred, then back at 80x25 exactly.
    // Row 24 must hold nothing but rowGlyph: the title screen's shade, or the blanks under the notice.
    void expectSameWithout24(const std::string& screen, const std::string& rowGlyph = shade, int width = 80) {
        SCOPED_TRACE(screen + " at " + std::to_string(width) + "x24");
        const int offset = (width - 80) / 2;
        const Capture full = tmux_->settledCapture();
        const std::string cursor = tmux_->display("#{cursor_x} #{cursor_y} #{cursor_flag}");
        for (int x = 1; x <= 80; ++x)
            ASSERT_EQ(full.at(x, 24).glyph, rowGlyph) << "row 24 holds more than it should, column " << x;
        tmux_->resize(width, 24);
        // Rows 1-23 as they are; row 25 shows on the terminal's row 24; nothing beside them.
        auto row25On24 = [&](const Capture& c) {
            for (int x = 1; x <= 80; ++x)
                if (!sameLook(c.at(x + offset, 24), full.at(x, 25))) return false;
            return true;
        };
        auto marginsBlank = [&](const Capture& c) {
            for (int y = 1; y <= 24; ++y)
                if (c.text(1, y, offset) + c.text(81 + offset, y, width - 80 - offset) !=
                    std::string(size_t(width - 80), ' '))
                    return false;
            return true;
        };
        EXPECT_TRUE(waitUntil([&] {
            const Capture c = tmux_->capture();
            return tmux_->display("#{pane_height} #{pane_width}") == "24 " + std::to_string(width) &&
                   differenceAbove24(full, c, offset).empty() && row25On24(c) && marginsBlank(c);
        })) << "rows 1-23 differ at "
            << differenceAbove24(full, tmux_->capture(), offset) << ", or row 25 is not on row 24:\n"
            << tmux_->capture().raw;
        const Capture small = tmux_->settledCapture();
        EXPECT_EQ(differenceAbove24(full, small, offset), "");
        EXPECT_TRUE(row25On24(small));
        EXPECT_TRUE(marginsBlank(small));
        EXPECT_TRUE(small.at(1, 25).glyph == " " && small.rows.size() <= 25) << "a 25th row at 80x24";
        int x = 0, y = 0, shown = 0;
        ASSERT_EQ(std::sscanf(cursor.c_str(), "%d %d %d", &x, &y, &shown), 3);
        const std::string want =
            shown ? std::to_string(x + offset) + " " + std::to_string(y == 24 ? y - 1 : y) + " 1" : "0";
        EXPECT_EQ(tmux_->display(shown ? "#{cursor_x} #{cursor_y} #{cursor_flag}" : "#{cursor_flag}"), want)
            << "the cursor (80x25: " << cursor << ")";
        tmux_->resize(80, 25);
        EXPECT_TRUE(waitUntil([&] {
            return tmux_->display("#{pane_height} #{pane_width}") == "25 80" &&
                   firstDifference(tmux_->capture(), full).empty();
        })) << "not back at 80x25: first difference at "
            << firstDifference(tmux_->capture(), full);
        EXPECT_EQ(tmux_->display(shown ? "#{cursor_x} #{cursor_y} #{cursor_flag}" : "#{cursor_flag}"),
                  shown ? cursor : "0");
    }

    void keysThen(const std::string& keys, const std::string& text) {
        tmux_->send(keys);
        ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find(text) != std::string::npos; }))
            << "no \"" << text << "\"\n"
            << tmux_->capture().raw;
    }
};

TEST_F(Display24Rows, EveryScreenShowsAllButRow24) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    expectSameWithout24("main menu");
    keysThen("\r", "VX Default Settings");
    expectSameWithout24("VX Default Settings");
    keysThen("\x1bOP", "Use Left/Right Arrows To Change");
    expectSameWithout24("defaults help");
    keysThen("\x1b", "Sort Files By");
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    keysThen("\x1b[B\r", "Sample Screen");
    expectSameWithout24("VX Colors");
    keysThen("\x1bOP", "Press <R> To Randomize Colors");
    expectSameWithout24("colors help");
    keysThen("\x1b", "Change Colors");
    tmux_->send("\x1b");
    ASSERT_TRUE(waitForMenu());
    keysThen("\x1b[B\r", "Extensions And Colors");
    expectSameWithout24("Filename Colors");
    keysThen("\x1bOP", "Will Then Be Allowed To Enter A New Extension");
    expectSameWithout24("filename colors help");
    keysThen("\x1b", "Extensions And Colors");
    keysThen("\x1b[C\r", "Enter New Extension");
    expectSameWithout24("Edit Extension, cursor in the field");
    tmux_->send("a");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(49, 14, 1) == "A"; }));
    expectSameWithout24("Edit Extension, one letter typed");
    keysThen("\r", "Select Color");
    expectSameWithout24("Select Color");
    tmux_->send("\x1b");
    keysThen("\x1b", "Main Menu");
    keysThen("\x1b", "Save Changes?");
    expectSameWithout24("quit prompt");
    tmux_->send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n") << slurp(file("stderr.txt"));
    EXPECT_EQ(slurp(file("VX.CFG")), defaultConfig());
}

// Wider than 80 as well: the same rows, centred, the margins blank; the cursor moves with them.
TEST_F(Display24Rows, WiderThan80ShowsTheScreenCentred) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu()) << tmux_->capture().raw;
    expectSameWithout24("main menu", shade, 100);
    keysThen("\x1b[B\x1b[B\r", "Extensions And Colors");
    keysThen("\x1b[C\r", "Enter New Extension");
    tmux_->send("a");
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().text(49, 14, 1) == "A"; }));
    expectSameWithout24("Edit Extension, one letter typed", shade, 101);
    tmux_->send("\x1b\x1b");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
}

TEST_F(Display24Rows, NewFileNoticeShowsAllButRow24) {
    std::filesystem::remove(file("VX.CFG"));
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitUntil([&] { return tmux_->capture().raw.find("Has Been Created") != std::string::npos; }));
    expectSameWithout24("new-file notice", " ");
    tmux_->send(" ");
    ASSERT_TRUE(waitForMenu());
    quitWithoutSaving();
}

// Started at 80x24 rather than resized to it: the same as a start at 80x25 less row 24.
TEST_F(Display24Rows, StartedAt24RowsShowsTheMenuAndItsKeysAct) {
    tmux_->start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"));
    ASSERT_TRUE(waitForMenu());
    const Capture full = tmux_->settledCapture();
    quitWithoutSaving();
    std::filesystem::remove(file("status"));
    Tmux small(dir_.string());
    small.start(paneScript("export TERM=xterm-256color LC_ALL=C.UTF-8"), 80, 24);
    ASSERT_TRUE(waitUntil([&] { return menuShown(small.capture()); })) << small.capture().raw;
    const Capture c = small.settledCapture();
    EXPECT_EQ(differenceAbove24(full, c), "") << "rows 1-23";
    for (int x = 1; x <= 80; ++x) EXPECT_TRUE(sameLook(c.at(x, 24), full.at(x, 25))) << "(" << x << ",25)";
    small.send("\x1b[B");
    EXPECT_TRUE(waitUntil([&] { return small.capture().at(30, 12).bg == 7; })) << "the bar on VX Colors";
    small.send("\x1b");
    ASSERT_TRUE(waitUntil([&] { return quitPromptShown(small.capture()); }));
    small.send("n");
    ASSERT_TRUE(waitForStatus());
    EXPECT_EQ(status(), "0\n");
}

}  // namespace
}  // namespace doduv
