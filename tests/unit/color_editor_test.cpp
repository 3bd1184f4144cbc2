// The "VX Colors" editor driven through the main menu with scripted keys: the two
// windows over the title screen with every piece of the sample screen in its colour,
// the stepping rule, randomising, the sample sizes and the exact restore. Its help
// window: help_windows_test.cpp.
#include "editors/color_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/boxes.h"
#include "screen/screen_text.h"
#include "settings/config_writer.h"
#include "shell/startup.h"
#include "support/editor_run.h"
#include "support/frame_text.h"

namespace doduv::test {
namespace {

// Down, then Enter on "VX Colors".
struct ColorsRun : EditorRun {
    // The menu key goes in apart from editorKeys, so after(n) counts bytes of editorKeys alone:
    // after(0) is the editor as it opens. An arrow key is two bytes, Enter and Escape are one. The
    // keys must end by leaving the editor.
    explicit ColorsRun(const std::string& editorKeys, const Settings& start = Settings{},
                       const std::function<void(Program&)>& beforeMenu = {})
        : EditorRun(key::down, editorKeys, start, beforeMenu) {}
};

// Seven different colours, so that a piece painted in the wrong field shows.
Settings distinctColors() {
    // The seven values lie within 1 to 15, so stepping one field wraps none of the others.
    Settings s;
    s.borderColor = blue;
    s.sizeColor = green;
    s.dateColor = cyan;
    s.timeColor = red;
    s.normalColor = magenta;
    s.highlightColor = brown;
    s.pauseColor = lightRed;
    return s;
}

// Entries 0 to 2 fill the left column of the sample from the top, entries 3 to 5 the right one.
// Their lengths run from one digit to five, which shows the right alignment.
const std::array<std::string, 6> fixedSizes = {"7", "12345", "999", "64999", "0", "100"};
// The sum needs 32 bits: 78,450 is over the 65,535 that 16 bits hold.
constexpr int32_t fixedTotal = 7 + 12345 + 999 + 64999 + 0 + 100;  // 78,450

// Replaces the sizes made at start-up, which would differ from run to run. The total is a value of
// its own, so a test may pass one that the six sizes don't add up to.
void useFixedSizes(Program& p, int32_t total = fixedTotal) {
    p.sample.sampleSizeText = fixedSizes;
    p.sample.sampleTotal = total;
}

uint8_t onBlack(int16_t color) { return attr(color, black); }

// The 21 cells of row 20 from column 30: the item's name centred among blanks.
std::string nameCells(const std::string& name) {
    // "Border" leaves 80 - 6 = 74 columns, so it starts at column 37, index 7 here. "File Size"
    // leaves 71, and the half rounds up to column 36. A name may have at most 21 characters: with
    // 22 the start is column 29, the index goes below zero and replace throws.
    std::string cells(21, ' ');
    const int start = roundHalfAway(80 - int(name.size()), 2);
    cells.replace(size_t(start - 30), name.size(), name);
    return cells;
}
const uint8_t nameAttr = attr(black, lightGrey);

// clang-format off
const Legend editorColours = {
    {'g', attr(lightGrey, blue)},    // the title screen's shade
    {'s', attr(darkGrey, black)},    // a shadow
    {'F', attr(lightGreen, green)},  // the sample window's frame
    {'T', attr(white, green)},       // its title
    {'k', attr(lightGreen, black)},  // its inside, cleared to black
    {'b', onBlack(blue)},            // borderColor
    {'z', onBlack(green)},           // sizeColor
    {'d', onBlack(cyan)},            // dateColor
    {'t', onBlack(red)},             // timeColor
    {'n', onBlack(magenta)},         // normalColor
    {'h', onBlack(brown)},           // highlightColor
    {'p', onBlack(lightRed)},        // pauseColor
    {'C', attr(lightCyan, cyan)},    // the "Change Colors" frame and fill
    {'Y', attr(yellow, cyan)},       // its title
    {'N', nameAttr},                 // the item's name
};
// clang-format on

struct OpenedOnDistinctColours : ::testing::Test {
    // Enter leaves the editor at once, so the tests on this fixture look at after(0), the first
    // frame. GoogleTest builds a new fixture, and so a new run, for each of them.
    ColorsRun run{key::enter, distinctColors(), [](Program& p) { useFixedSizes(p); }};
};

// The first drawing holds the characters, the second the legend letter of the colour for the same
// cell, so the two must line up. The rectangle takes in a margin around the window, which shows
// paint that strays outside. The shadow lies two columns right and one row down; it recolours the
// title screen's shade but keeps its characters. Blanks count too: the one before "(Volume Label"
// is in borderColor. Two saved screens are held here, against one when the menu is back.
TEST_F(OpenedOnDistinctColours, SampleScreenWindowOverTheTitleScreen) {
    // The menu is gone: the title screen's shade shows where its box was.
    // clang-format off
    EXPECT_FRAME(run.after(0).cells, {2, 3, 80, 18}, editorColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔════════════════════════════[ Sample Screen ]════════════════════════════╗▒▒▒\n"
        "▒║                                                                         ║▒▒▒\n"
        "▒║  ──────────────────────────────────┬──────────────────────────────────  ║▒▒▒\n"
        "▒║                  7 01-01-80 12:00a │             64999 01-01-80 12:00a  ║▒▒▒\n"
        "▒║              12345 01-01-80 12:00a │                 0 01-01-80 12:00a  ║▒▒▒\n"
        "▒║                999 01-01-80 12:00a │               100 01-01-80 12:00a  ║▒▒▒\n"
        "▒║  ──────────────────────────────────┴──────────────────────────────────  ║▒▒▒\n"
        "▒║                    0 Directories, And 0 Files Listed,                   ║▒▒▒\n"
        "▒║                  Consuming 78,450 Bytes Of Disk Space                   ║▒▒▒\n"
        "▒║        55,324,436 Bytes Free On Drive C: (Volume Label: TARNWICK)       ║▒▒▒\n"
        "▒║               <Press Any Key To Continue, <ESC> To Abort>               ║▒▒▒\n"
        "▒║                                                                         ║▒▒▒\n"
        "▒╚═════════════════════════════════════════════════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFTTTTTTTTTTTTTFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFggg\n"
        "gFkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkFssg\n"
        "gFkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkkFssg\n"
        "gFkkkkkkkkkzzzzzzzzzzddddddddddttttttkbkkkkkkkkzzzzzzzzzzddddddddddttttttkkFssg\n"
        "gFkkkkkkkkkzzzzzzzzzzddddddddddttttttkbkkkkkkkkzzzzzzzzzzddddddddddttttttkkFssg\n"
        "gFkkkkkkkkkzzzzzzzzzzddddddddddttttttkbkkkkkkkkzzzzzzzzzzddddddddddttttttkkFssg\n"
        "gFkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkkFssg\n"
        "gFkkkkkkkkkkkkkkkkkkkkhnnnnnnnnnnnnnnnnnnhnnnnnnnnnnnnnnkkkkkkkkkkkkkkkkkkkFssg\n"
        "gFkkkkkkkkkkkkkkkkkknnnnnnnnnnhhhhhhnnnnnnnnnnnnnnnnnnnnkkkkkkkkkkkkkkkkkkkFssg\n"
        "gFkkkkkkkkhhhhhhhhhhnnnnnnnnnnnnnnnnnnnnnhhbbnnnnnnnnnnnnnnhhhhhhhhbkkkkkkkFssg\n"
        "gFkkkkkkkkkkkkkkkpppppppppppppppppppppppppppppppppppppppppppkkkkkkkkkkkkkkkFssg\n"
        "gFkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkFssg\n"
        "gFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFssg\n"
        "gggsssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
    EXPECT_EQ(run.after(0).savesHeld, 2u);
}

// The name's field is 21 cells wide in its own colour, whatever the length of the name, so
// "Border" stands among blanks that are painted as well.
TEST_F(OpenedOnDistinctColours, ChangeColorsWindowNamesTheFirstItem) {
    // clang-format off
    EXPECT_FRAME(run.after(0).cells, {24, 18, 58, 23}, editorColours,
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒╔══════[ Change Colors ]══════╗▒▒▒\n"
        "▒║           Border            ║▒▒▒\n"
        "▒╚═════════════════════════════╝▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
        "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n",
        "ggggggggggggggggggggggggggggggggggg\n"
        "gCCCCCCCCCYYYYYYYYYYYYYCCCCCCCCCggg\n"
        "gCCCCCNNNNNNNNNNNNNNNNNNNNNCCCCCssg\n"
        "gCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCssg\n"
        "gggsssssssssssssssssssssssssssssssg\n"
        "ggggggggggggggggggggggggggggggggggg\n");
    // clang-format on
}

// The expected line is 10 characters of "Consuming ", the number with its commas, and 20 of "
// Bytes Of Disk Space".
TEST(ColorEditor, TotalLineIsCentredForTotalsOfEveryLength) {
    // For 0 the line is 31 long and (80 - 31) / 2 = 24.5 rounds up to column 25; for 12,345 it is
    // 36 long and starts at 22 exactly. The last case is the largest total six draws below 65,000
    // can give: 6 * 64,999 = 389,994.
    const struct {
        int32_t total;
        std::string text;
        int start;
    } cases[] = {
        {0, "0", 25}, {999, "999", 24}, {1234, "1,234", 23}, {12345, "12,345", 22}, {389994, "389,994", 22},
    };
    const Settings c = distinctColors();
    for (const auto& k : cases) {
        SCOPED_TRACE("total " + k.text);
        ColorsRun run(key::enter, c, [&](Program& p) { useFixedSizes(p, k.total); });
        const Screenshot& s = run.after(0);
        // For 1,234 the line starts at column 23, the number at 33 and the tail at 38. The cells
        // just before and just after the line must still have the colour of the cleared inside, so
        // a line one cell too long or out of place fails.
        const int t = k.start + 10, tail = t + int(k.text.size());
        EXPECT_TRUE(shows(s, k.start - 1, 12, " ", attr(lightGreen, black)));
        EXPECT_TRUE(shows(s, k.start, 12, "Consuming ", onBlack(c.normalColor)));
        EXPECT_TRUE(shows(s, t, 12, k.text, onBlack(c.highlightColor)));
        EXPECT_TRUE(shows(s, tail, 12, " Bytes Of Disk Space", onBlack(c.normalColor)));
        EXPECT_TRUE(shows(s, tail + 20, 12, " ", attr(lightGreen, black)));
    }
}

// A second console with the same seed repeats the program's draws, so the expected sizes come from
// the generator itself and not from numbers written down here.
TEST(ColorEditor, SampleSizesAreMadeAtStartUpFromTheGeneratorsFirstSixDraws) {
    ScriptedTerminal scratch;
    Console gen(scratch);
    gen.fixRandomSeed(4242);
    gen.seedRandom();
    std::array<std::string, 6> want;
    int32_t total = 0;
    for (std::string& w : want) {
        // A draw is at most 64,999 and fits 16 bits; the sum of six may not, hence the wider
        // total.
        const uint16_t n = gen.randomBelow(65000);
        total += n;
        w = std::to_string(n);
    }
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    TestProgram t(key::down + key::enter + key::escape + key::escape + "n");
    // The seed must be fixed before runProgram, since the sizes are drawn while the program
    // starts.
    t.console().fixRandomSeed(4242);
    ScreenRecorder screens(t);
    std::string message;
    ASSERT_EQ(runProgram(t.program, t.file, message), 0);
    EXPECT_EQ(t.program.sample.sampleSizeText, want);
    EXPECT_EQ(t.program.sample.sampleTotal, total);
    // Down is two bytes and Enter one, so the screen before byte 3 is the open editor, just before
    // the first Escape.
    const Screenshot& editor = screens.beforeKey(3);
    // Sizes are right-aligned in ten cells from column 13 or 49, in rows 7 to 9. Entry 4 is at
    // column 49, row 7 + 4 % 3 = 8.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(editor.text(i < 3 ? 13 : 49, 7 + int(i % 3), 10), std::string(10 - want[i].size(), ' ') + want[i]);
    // The whole row is searched because the line's first column depends on the length of the
    // total.
    EXPECT_NE(editor.text(1, 12, 80).find("Consuming " + formatThousands(total) + " Bytes"), std::string::npos);
}

TEST(ColorEditor, EveryVisitShowsTheSizesMadeAtStartUp) {
    // Sizes no draw would give: the editor must show them, not draw its own.
    const std::array<std::string, 6> made = {"1", "22", "333", "4444", "55555", "6"};
    // Escape leaves the editor, Enter opens it again from the menu, where "VX Colors" is still
    // selected, and the last Escape leaves the second visit.
    ColorsRun run(key::escape + key::enter + key::escape, Settings{}, [&](Program& p) {
        p.sample.sampleSizeText = made;
        p.sample.sampleTotal = 60361;
    });
    // Byte 0 is the first visit and byte 2 the second, after Escape and Enter.
    for (const size_t visit : {0u, 2u}) {
        const Screenshot& s = run.after(visit);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(s.text(i < 3 ? 13 : 49, 7 + int(i % 3), 10), std::string(10 - made[i].size(), ' ') + made[i])
                << "visit after byte " << visit;
        EXPECT_EQ(s.text(22, 12, 36), "Consuming 60,361 Bytes Of Disk Space") << "visit after byte " << visit;
    }
}

TEST(ColorEditor, ItemsWrapAndEveryAliasMoves) {
    // The order is that of the fields in Colors: an item's index here is the number of Downs that
    // reach it from "Border".
    const std::vector<std::string> names = {"Border",      "File Size",        "File Date",    "File Time",
                                            "Normal Text", "Highlighted Text", "Pause Message"};
    // Down through all seven and back to the first; the blanks wipe a longer name.
    std::string keys;
    for (int i = 0; i < 7; ++i) keys += key::down;
    ColorsRun run(keys + key::enter);
    // Each Down is two bytes, so screen 2 * i follows i of them; i = 7 is back at names[0].
    for (size_t i = 0; i <= 7; ++i)
        EXPECT_TRUE(shows(run.after(2 * i), 30, 20, nameCells(names[i % 7]), nameAttr)) << "after " << i << " downs";

    // Every move starts on item 0, so the Up aliases must wrap to item 6 and the Down aliases go
    // to item 1. H and P are the letters of the DOS scan codes for the two arrows, 8 and 2 their
    // digits on the numeric keypad.
    const struct {
        std::string key;
        size_t item;
    } moves[] = {
        {key::up, 6}, {"H", 6}, {"h", 6}, {"8", 6}, {key::down, 1}, {"P", 1}, {"p", 1}, {"2", 1},
    };
    for (const auto& m : moves) {
        ColorsRun one(m.key + key::enter);
        // The offset is the key's own length: two bytes for an arrow, one for a letter or digit.
        EXPECT_TRUE(shows(one.after(m.key.size()), 30, 20, nameCells(names[m.item]), nameAttr))
            << "key byte " << int(uint8_t(m.key.back()));
    }
}

// The seven colour fields in item order.
using Colors = std::array<int16_t, 7>;
// reservedColor is left out, so tests that care about it must compare it separately.
Colors colorsOf(const Settings& s) {
    return {s.borderColor, s.sizeColor, s.dateColor, s.timeColor, s.normalColor, s.highlightColor, s.pauseColor};
}
// The inverse of colorsOf: the same order, with the other settings at their defaults.
Settings withColors(const Colors& c) {
    Settings s;
    s.borderColor = c[0], s.sizeColor = c[1], s.dateColor = c[2], s.timeColor = c[3];
    s.normalColor = c[4], s.highlightColor = c[5], s.pauseColor = c[6];
    s.reservedColor = 0;  // never wrapped: it is not one of the seven
    return s;
}

// A step changes the selected field by one, then looks at all seven: Right turns a field that
// equals 16 into 1, Left turns one that equals 0 into 15. The test is for equality, not for a
// range, so 0 stepped left stays -1 and 16 stepped right stays 17, while an unselected field at 0
// or 16 can still change.
TEST(ColorEditor, SteppingRule) {
    const Colors base = {9, 14, 10, 12, 11, 14, 13};
    // Gives base with field i set to v and, if w is passed, field j set to w. The default -99
    // stands for no second change, so w itself can't be -99.
    auto with = [&](size_t i, int16_t v, size_t j = 0, int16_t w = -99) {
        Colors c = base;
        c[i] = v;
        if (w != -99) c[j] = w;
        return c;
    };
    // From 9, six steps reach 15, the seventh wraps to 1 and eight more return to 9.
    const std::string fifteenRights = [] {
        std::string k;
        for (int i = 0; i < 15; ++i) k += key::right;
        return k;
    }();
    // Each row selects its item with that many Downs, plays the keys and compares all seven
    // fields, so a step that lands in the wrong field fails too. "Mm6" is three steps right, 9 to
    // 12; "Kk4" is three left, 9 to 6.
    const struct {
        const char* what;
        size_t item;
        Colors before;
        std::string keys;
        Colors after;
    } cases[] = {
        {"Right on 15 wraps", 0, with(0, 15), key::right, with(0, 1)},
        {"Left on 1 wraps", 0, with(0, 1), key::left, with(0, 15)},
        {"fifteen Rights", 0, base, fifteenRights, base},
        {"M m 6 step up", 0, base, "Mm6", with(0, 12)},
        {"K k 4 step down", 0, base, "Kk4", with(0, 6)},
        {"Left wraps another field at 0", 0, with(2, 0), key::left, with(0, 8, 2, 15)},
        {"Right leaves another field at 0", 0, with(2, 0), key::right, with(0, 10, 2, 0)},
        {"Right wraps another field at 16", 0, with(1, 16), key::right, with(0, 10, 1, 1)},
        {"Left leaves another field at 16", 0, with(1, 16), key::left, with(0, 8, 1, 16)},
        {"0 Left", 0, with(0, 0), key::left, with(0, -1)},
        {"0 Right", 0, with(0, 0), key::right, with(0, 1)},
        {"16 Right", 0, with(0, 16), key::right, with(0, 17)},
        {"16 Left", 0, with(0, 16), key::left, with(0, 15)},
        {"20 Right", 0, with(0, 20), key::right, with(0, 21)},
        {"20 Left", 0, with(0, 20), key::left, with(0, 19)},
        {"File Size", 1, base, key::right, with(1, 15)},
        {"File Date", 2, base, key::right, with(2, 11)},
        {"File Time", 3, base, key::left, with(3, 11)},
        {"Normal Text", 4, base, key::right, with(4, 12)},
        {"Highlighted Text", 5, base, key::right, with(5, 15)},
        {"Pause Message", 6, base, key::right, with(6, 14)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::string keys;
        for (size_t i = 0; i < k.item; ++i) keys += key::down;
        ColorsRun run(keys + k.keys + key::enter, withColors(k.before));
        EXPECT_EQ(colorsOf(run.settings()), k.after);
        EXPECT_EQ(run.settings().reservedColor, 0);
    }
}

TEST(ColorEditor, SampleRepaintsAfterEachKey) {
    // Right on "File Size": the very next screen has the sizes in the new colour.
    const Settings c = distinctColors();
    // After byte 2 "File Size" is selected and still green; after byte 4 Right has made it the
    // next colour. The last size of the right column is checked as well, since both columns share
    // the field.
    ColorsRun run(key::down + key::right + key::enter, c, [](Program& p) { useFixedSizes(p); });
    EXPECT_TRUE(shows(run.after(2), 13, 7, "         7", onBlack(c.sizeColor)));
    EXPECT_TRUE(shows(run.after(4), 13, 7, "         7", onBlack(c.sizeColor + 1)));
    EXPECT_TRUE(shows(run.after(4), 49, 9, "       100", onBlack(c.sizeColor + 1)));
    // A field outside 1-15 paints with its low 8 bits: -1 is white, blinking.
    Settings odd = c;
    // The low 8 bits of -1 are 255: the low four give white and the top bit blinking, while the
    // background stays black.
    odd.pauseColor = -1;
    ColorsRun blinking(key::enter, odd);
    EXPECT_TRUE(shows(blinking.after(0), 19, 14, "<Press", attr(white, black, true)));
}

// What R must give from a seed: seven draws in R's order, each randomBelow(15) + 1.
Colors randomisedFrom(uint32_t seed) {
    // Must seed in the same way as the program, fixRandomSeed and then seedRandom, for the draws
    // to agree.
    ScriptedTerminal scratch;
    Console gen(scratch);
    gen.fixRandomSeed(seed);
    gen.seedRandom();
    Colors c{};
    // The draws go to border, size, normal, highlight, pause, time and date, but are stored by
    // item index so that they compare directly with colorsOf. The order matters, because each draw
    // takes the next number of the sequence. Adding 1 gives 1 to 15, so black is not drawn.
    for (size_t item : {0u, 1u, 4u, 5u, 6u, 3u, 2u}) c[item] = int16_t(gen.randomBelow(15) + 1);
    return c;
}

TEST(ColorEditor, RandomiseDrawsInOrderFromTheSampleSeedAndSparesReserved) {
    Settings start;
    // 99 is a value R can't draw, so a write to this field would show.
    start.reservedColor = 99;
    for (const std::string& r : {std::string("R"), std::string("r")}) {
        // R twice gives the same colours: the sample screen seeds the generator on every pass.
        ColorsRun run(r + key::right + r + key::enter, start, [](Program& p) { p.console.fixRandomSeed(777); });
        const Colors want = randomisedFrom(777);
        EXPECT_EQ(colorsOf(run.settings()), want);
        EXPECT_EQ(run.settings().reservedColor, 99);
        // Column 6 of row 6 is the first cell of the sample's upper rule, painted in borderColor.
        EXPECT_EQ(run.after(1).at(6, 6).attr, onBlack(want[0])) << "the sample shows the new border";
    }
    // Checks the range over many seeds; the assertion stops at the first bad one and names it.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        ColorsRun run("R" + key::enter, start, [seed](Program& p) { p.console.fixRandomSeed(seed); });
        for (int16_t v : colorsOf(run.settings())) ASSERT_TRUE(v >= 1 && v <= 15) << "seed " << seed << ": " << v;
        ASSERT_EQ(run.settings().reservedColor, 99);
    }
}

// Escape keeps the changes just as Enter does: neither key undoes them.
TEST(ColorEditor, LeavingPutsTheMenuBackAndKeepsChanges) {
    for (const std::string& leave : {key::enter, key::escape}) {
        ColorsRun run(key::right + key::f1 + "q" + "R" + key::down + key::left + leave, Settings{},
                      [](Program& p) { p.console.fixRandomSeed(5); });
        // The keys are 2 + 2 + 1 + 1 + 2 + 2 + 1 = 11 bytes, so this is the screen after the key
        // that leaves.
        const Screenshot& menuAfter = run.after(11);
        EXPECT_TRUE(sameCells(menuAfter.cells, run.menuBefore().cells));
        EXPECT_EQ(menuAfter.savesHeld, 1u);
        EXPECT_TRUE(shows(menuAfter, 36, 12, "VX Colors", attr(black, lightGrey)));
        // R overwrites the first Right, so the seed's colours are the starting point. Only the
        // Left on "File Size" comes after them, one step down with 1 wrapping to 15.
        Colors want = randomisedFrom(5);
        want[1] = want[1] == 1 ? 15 : int16_t(want[1] - 1);
        EXPECT_EQ(colorsOf(run.settings()), want) << "left with byte " << int(leave[0]);
    }
}

TEST(ColorEditor, SpaceAndOtherKeysDoNothing) {
    // The three keys are one byte each, so after(1) to after(3) are the screens that follow them,
    // the last one before Enter leaves.
    ColorsRun run(" xA" + key::enter);
    EXPECT_EQ(run.settings(), Settings{});
    for (size_t n = 1; n <= 3; ++n)
        EXPECT_TRUE(sameCells(run.after(n).cells, run.after(0).cells)) << "after byte " << n;
}

}  // namespace
}  // namespace doduv::test
