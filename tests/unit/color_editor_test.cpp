// The "VX Colors" editor driven through the main menu with scripted keys: the two
// windows over the title screen, every piece of the sample screen in its colour, the
// stepping rule, randomising, the sample sizes, the help window and the exact restore.
#include "editors/color_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/boxes.h"
#include "screen/screen_text.h"
#include "support/editors_a_shots.h"

namespace doduv::test {
namespace {

// Down, then Enter on "VX Colors".
struct ColorsRun : EditorRun {
    explicit ColorsRun(const std::string& editorKeys, const Settings& start = Settings{},
                       const std::function<void(Program&)>& beforeMenu = {})
        : EditorRun(key::down, editorKeys, start, beforeMenu) {}
};

// Seven different colours, so that a piece painted in the wrong field shows.
Settings distinctColors() {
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

const std::array<std::string, 6> fixedSizes = {"7", "12345", "999", "64999", "0", "100"};
constexpr int32_t fixedTotal = 7 + 12345 + 999 + 64999 + 0 + 100;  // 78,450

void useFixedSizes(Program& p, int32_t total = fixedTotal) {
    p.sampleSizeText = fixedSizes;
    p.sampleTotal = total;
}

uint8_t onBlack(int16_t color) { return attr(color, black); }

// The 21 cells of row 20 from column 30: the item's name centred among blanks.
std::string nameCells(const std::string& name) {
    std::string cells(21, ' ');
    const int start = roundHalfAway(80 - int(name.size()), 2);
    cells.replace(size_t(start - 30), name.size(), name);
    return cells;
}
const uint8_t nameAttr = attr(black, lightGrey);

TEST(ColorEditor, TwoWindowsOverACleanTitleScreen) {
    ColorsRun run(key::enter);
    const Shot& s = run.after(0);
    // Where the main menu's bottom edge was, the title screen's shade is back.
    ASSERT_EQ(cellOf(run.menuBefore(), 30, 18).ch, 0xCD);
    EXPECT_TRUE(shows(s, 30, 18, "\xB1", attr(lightGrey, blue)));
    EXPECT_TRUE(shows(s, 25, 1, "VX Configuration Program v1.05", attr(white, blue)));

    const uint8_t green_ = attr(lightGreen, green);
    EXPECT_TRUE(shows(s, 3, 4, "\xC9\xCD", green_));
    EXPECT_TRUE(shows(s, 76, 4, "\xCD\xBB", green_));
    EXPECT_TRUE(shows(s, 3, 16, "\xC8", green_));
    EXPECT_TRUE(shows(s, 77, 16, "\xBC", green_));
    EXPECT_TRUE(shows(s, 3, 10, "\xBA", green_));
    EXPECT_TRUE(shows(s, 77, 10, "\xBA", green_));
    // "Sample Screen" in a 75-column box: brackets at 32 and 48.
    EXPECT_TRUE(shows(s, 31, 4, "\xCD[ ", green_));
    EXPECT_TRUE(shows(s, 34, 4, "Sample Screen", attr(white, green)));
    EXPECT_TRUE(shows(s, 47, 4, " ]\xCD", green_));
    // Inside on black; rows 5 and 15 stay blank.
    EXPECT_TRUE(shows(s, 4, 5, std::string(73, ' '), attr(lightGreen, black)));
    EXPECT_TRUE(shows(s, 4, 15, std::string(73, ' '), attr(lightGreen, black)));
    EXPECT_EQ(textOf(s, 5, 17, 75), std::string(75, '\xB1'));
    EXPECT_TRUE(shows(s, 5, 17, std::string(75, '\xB1'), attr(darkGrey, black)));
    for (int y = 5; y <= 16; ++y) EXPECT_TRUE(shows(s, 78, y, "\xB1\xB1", attr(darkGrey, black))) << "row " << y;

    const uint8_t cyan_ = attr(lightCyan, cyan);
    EXPECT_TRUE(shows(s, 25, 19, "\xC9", cyan_));
    EXPECT_TRUE(shows(s, 55, 19, "\xBB", cyan_));
    EXPECT_TRUE(shows(s, 25, 21, "\xC8", cyan_));
    EXPECT_TRUE(shows(s, 55, 21, "\xBC", cyan_));
    // "Change Colors" in a 31-column box: brackets at 32 and 48.
    EXPECT_TRUE(shows(s, 31, 19, "\xCD[ ", cyan_));
    EXPECT_TRUE(shows(s, 34, 19, "Change Colors", attr(yellow, cyan)));
    EXPECT_TRUE(shows(s, 47, 19, " ]\xCD", cyan_));
    EXPECT_TRUE(shows(s, 25, 20, "\xBA    ", cyan_));
    EXPECT_TRUE(shows(s, 30, 20, "       Border        ", nameAttr));
    EXPECT_TRUE(shows(s, 51, 20, "    \xBA", cyan_));
    EXPECT_TRUE(shows(s, 27, 22, std::string(31, '\xB1'), attr(darkGrey, black)));
    EXPECT_TRUE(shows(s, 56, 20, "\xB1\xB1", attr(darkGrey, black)));
    EXPECT_EQ(s.savesHeld, 2u);
}

TEST(ColorEditor, EverySamplePieceInTheColourThatGovernsIt) {
    const Settings c = distinctColors();
    ColorsRun run(key::enter, c, [](Program& p) { useFixedSizes(p); });
    const Shot& s = run.after(0);
    const std::string dashes(34, '\xC4');
    const struct {
        int x, y;
        std::string text;
        int16_t color;
    } pieces[] = {
        {6, 6, dashes + "\xC2" + dashes, c.borderColor},
        {40, 7, "\xB3", c.borderColor},
        {40, 8, "\xB3", c.borderColor},
        {40, 9, "\xB3", c.borderColor},
        {6, 10, dashes + "\xC1" + dashes, c.borderColor},
        // Sizes right-aligned in 10 columns: the last digit in column 22 or 58.
        {13, 7, "         7", c.sizeColor},
        {13, 8, "     12345", c.sizeColor},
        {13, 9, "       999", c.sizeColor},
        {49, 7, "     64999", c.sizeColor},
        {49, 8, "         0", c.sizeColor},
        {49, 9, "       100", c.sizeColor},
        {23, 7, " 01-01-80 ", c.dateColor},
        {23, 9, " 01-01-80 ", c.dateColor},
        {59, 8, " 01-01-80 ", c.dateColor},
        {33, 7, "12:00a", c.timeColor},
        {33, 9, "12:00a", c.timeColor},
        {69, 8, "12:00a", c.timeColor},
        {24, 11, "0", c.highlightColor},
        {25, 11, " Directories, And ", c.normalColor},
        {43, 11, "0", c.highlightColor},
        {44, 11, " Files Listed,", c.normalColor},
        {22, 12, "Consuming ", c.normalColor},
        {32, 12, "78,450", c.highlightColor},
        {38, 12, " Bytes Of Disk Space", c.normalColor},
        {12, 13, "55,324,436", c.highlightColor},
        {22, 13, " Bytes Free On Drive ", c.normalColor},
        {43, 13, "C:", c.highlightColor},
        {45, 13, " (", c.borderColor},
        {47, 13, "Volume Label: ", c.normalColor},
        {61, 13, "TARNWICK", c.highlightColor},
        {69, 13, ")", c.borderColor},
        {19, 14, "<Press Any Key To Continue, <ESC> To Abort>", c.pauseColor},
    };
    for (const auto& piece : pieces) EXPECT_TRUE(shows(s, piece.x, piece.y, piece.text, onBlack(piece.color)));
    // Nothing beyond the pieces: the cells around them are the window's black blanks.
    for (const auto& [x, y] : {std::pair{5, 6},
                               {75, 6},
                               {12, 7},
                               {39, 7},
                               {41, 7},
                               {48, 9},
                               {75, 9},
                               {23, 11},
                               {58, 11},
                               {11, 13},
                               {70, 13},
                               {18, 14},
                               {62, 14}})
        EXPECT_TRUE(shows(s, x, y, " ", attr(lightGreen, black))) << "(" << x << "," << y << ")";
}

TEST(ColorEditor, TotalLineIsCentredForTotalsOfEveryLength) {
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
        const Shot& s = run.after(0);
        const int t = k.start + 10, tail = t + int(k.text.size());
        EXPECT_TRUE(shows(s, k.start - 1, 12, " ", attr(lightGreen, black)));
        EXPECT_TRUE(shows(s, k.start, 12, "Consuming ", onBlack(c.normalColor)));
        EXPECT_TRUE(shows(s, t, 12, k.text, onBlack(c.highlightColor)));
        EXPECT_TRUE(shows(s, tail, 12, " Bytes Of Disk Space", onBlack(c.normalColor)));
        EXPECT_TRUE(shows(s, tail + 20, 12, " ", attr(lightGreen, black)));
    }
}

TEST(ColorEditor, SampleSizesAreDrawnOnceAtStartUp) {
    // With a fixed seed the six sizes are the generator's first six draws below 65000.
    ScriptedTerminal scratch;
    Console gen(scratch);
    gen.fixRandomSeed(4242);
    gen.seedRandom();
    std::array<std::string, 6> want;
    int32_t total = 0;
    for (std::string& w : want) {
        const uint16_t n = gen.randomBelow(65000);
        total += n;
        w = std::to_string(n);
    }
    TestProgram t;
    t.console().fixRandomSeed(4242);
    sampleSizes(t.program);
    EXPECT_EQ(t.program.sampleSizeText, want);
    EXPECT_EQ(t.program.sampleTotal, total);

    // On the clock's seed: a second visit shows the same sizes and total as the first.
    ColorsRun run(key::escape + key::enter + key::escape);
    const Shot& first = run.after(0);
    const Shot& second = run.after(2);
    for (int y : {7, 8, 9, 12}) EXPECT_EQ(textOf(second, 6, y, 70), textOf(first, 6, y, 70)) << "row " << y;
    const auto& sizes = run.t.program.sampleSizeText;
    for (int i = 0; i < 6; ++i) {
        std::string field = std::string(10 - sizes[size_t(i)].size(), ' ') + sizes[size_t(i)];
        EXPECT_EQ(textOf(first, i < 3 ? 13 : 49, 7 + i % 3, 10), field) << "size " << i + 1;
        EXPECT_LT(std::stoi(sizes[size_t(i)]), 65000);
    }
    EXPECT_NE(textOf(first, 1, 12, 80).find(formatThousands(run.t.program.sampleTotal) + " Bytes"), std::string::npos);
}

TEST(ColorEditor, ItemsWrapAndEveryAliasMoves) {
    const std::vector<std::string> names = {"Border",      "File Size",        "File Date",    "File Time",
                                            "Normal Text", "Highlighted Text", "Pause Message"};
    // Down through all seven and back to the first; the blanks wipe a longer name.
    std::string keys;
    for (int i = 0; i < 7; ++i) keys += key::down;
    ColorsRun run(keys + key::enter);
    for (size_t i = 0; i <= 7; ++i)
        EXPECT_TRUE(shows(run.after(2 * i), 30, 20, nameCells(names[i % 7]), nameAttr)) << "after " << i << " downs";

    const struct {
        std::string key;
        size_t item;
    } moves[] = {
        {key::up, 6}, {"H", 6}, {"h", 6}, {"8", 6}, {key::down, 1}, {"P", 1}, {"p", 1}, {"2", 1},
    };
    for (const auto& m : moves) {
        ColorsRun one(m.key + key::enter);
        EXPECT_TRUE(shows(one.after(m.key.size()), 30, 20, nameCells(names[m.item]), nameAttr))
            << "key byte " << int(uint8_t(m.key.back()));
    }
}

// The seven colour fields in item order.
using Colors = std::array<int16_t, 7>;
Colors colorsOf(const Settings& s) {
    return {s.borderColor, s.sizeColor, s.dateColor, s.timeColor, s.normalColor, s.highlightColor, s.pauseColor};
}
Settings withColors(const Colors& c) {
    Settings s;
    s.borderColor = c[0], s.sizeColor = c[1], s.dateColor = c[2], s.timeColor = c[3];
    s.normalColor = c[4], s.highlightColor = c[5], s.pauseColor = c[6];
    s.reservedColor = 0;  // never wrapped: it is not one of the seven
    return s;
}

TEST(ColorEditor, SteppingRule) {
    const Colors base = {9, 14, 10, 12, 11, 14, 13};
    auto with = [&](size_t i, int16_t v, size_t j = 0, int16_t w = -99) {
        Colors c = base;
        c[i] = v;
        if (w != -99) c[j] = w;
        return c;
    };
    const std::string fifteenRights = [] {
        std::string k;
        for (int i = 0; i < 15; ++i) k += key::right;
        return k;
    }();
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
    ColorsRun run(key::down + key::right + key::enter, c, [](Program& p) { useFixedSizes(p); });
    EXPECT_TRUE(shows(run.after(2), 13, 7, "         7", onBlack(c.sizeColor)));
    EXPECT_TRUE(shows(run.after(4), 13, 7, "         7", onBlack(c.sizeColor + 1)));
    EXPECT_TRUE(shows(run.after(4), 49, 9, "       100", onBlack(c.sizeColor + 1)));
    // A field outside 1-15 paints with its low 8 bits: -1 is white, blinking.
    Settings odd = c;
    odd.pauseColor = -1;
    ColorsRun blinking(key::enter, odd);
    EXPECT_TRUE(shows(blinking.after(0), 19, 14, "<Press", attr(white, black, true)));
}

// What R must give from a seed: seven draws in R's order, each randomBelow(15) + 1.
Colors randomisedFrom(uint32_t seed) {
    ScriptedTerminal scratch;
    Console gen(scratch);
    gen.fixRandomSeed(seed);
    gen.seedRandom();
    Colors c{};
    for (size_t item : {0u, 1u, 4u, 5u, 6u, 3u, 2u}) c[item] = int16_t(gen.randomBelow(15) + 1);
    return c;
}

TEST(ColorEditor, RandomiseDrawsInOrderFromTheSampleSeedAndSparesReserved) {
    Settings start;
    start.reservedColor = 99;
    for (const std::string& r : {std::string("R"), std::string("r")}) {
        // R twice gives the same colours: the sample screen seeds the generator on every pass.
        ColorsRun run(r + key::right + r + key::enter, start, [](Program& p) { p.console.fixRandomSeed(777); });
        const Colors want = randomisedFrom(777);
        EXPECT_EQ(colorsOf(run.settings()), want);
        EXPECT_EQ(run.settings().reservedColor, 99);
        EXPECT_EQ(cellOf(run.after(1), 6, 6).attr, onBlack(want[0])) << "the sample shows the new border";
    }
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        ColorsRun run("R" + key::enter, start, [seed](Program& p) { p.console.fixRandomSeed(seed); });
        for (int16_t v : colorsOf(run.settings())) ASSERT_TRUE(v >= 1 && v <= 15) << "seed " << seed << ": " << v;
        ASSERT_EQ(run.settings().reservedColor, 99);
    }
}

TEST(ColorEditor, HelpWindowAndExactRestore) {
    ColorsRun run(key::down + key::f1 + "z" + key::enter);
    const Shot& before = run.after(2);
    const Shot& help = run.after(4);
    const uint8_t frame = attr(white, lightGrey), text = attr(black, lightGrey);
    EXPECT_TRUE(shows(help, 15, 8, "\xC9", frame));
    EXPECT_TRUE(shows(help, 65, 8, "\xBB", frame));
    EXPECT_TRUE(shows(help, 15, 18, "\xC8", frame));
    EXPECT_TRUE(shows(help, 65, 18, "\xBC", frame));
    // "Help" in a 51-column box: brackets at 36 and 43.
    EXPECT_TRUE(shows(help, 35, 8, "\xCD[ ", frame));
    EXPECT_TRUE(shows(help, 38, 8, "Help", attr(yellow, lightGrey)));
    EXPECT_TRUE(shows(help, 42, 8, " ]\xCD", frame));
    EXPECT_TRUE(shows(help, 24, 10, "Use Up/Down Arrows To Select Item", text));
    EXPECT_TRUE(shows(help, 20, 12, "Use Left/Right Arrows To Change Its Color", text));
    EXPECT_TRUE(shows(help, 26, 14, "Press <R> To Randomize Colors", text));
    EXPECT_TRUE(shows(help, 21, 16, "<ESC> Or <ENTER> To Return To Main Menu", text));
    EXPECT_TRUE(shows(help, 16, 11, std::string(49, ' '), frame));
    EXPECT_TRUE(shadowed(help, before, 17, 19, 51));
    for (int y = 9; y <= 18; ++y) EXPECT_TRUE(shadowed(help, before, 66, y, 2));
    EXPECT_EQ(help.savesHeld, 3u);

    const Shot& after = run.after(5);
    EXPECT_EQ(after.lastKey, 'z');
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.savesHeld, 2u);
}

TEST(ColorEditor, TwoByteKeyClosesHelpWithItsZeroAndActsOnTheSecond) {
    ColorsRun down(key::f1 + key::down + key::enter);
    EXPECT_EQ(down.after(3).lastKey, 0);
    EXPECT_TRUE(shows(down.after(4), 30, 20, nameCells("File Size"), nameAttr));
    EXPECT_EQ(down.after(4).savesHeld, 2u);

    ColorsRun again(key::f1 + key::f1 + "x" + key::enter);
    EXPECT_EQ(again.after(3).cells, again.after(0).cells);
    EXPECT_TRUE(shows(again.after(4), 38, 8, "Help", attr(yellow, lightGrey)));
    EXPECT_EQ(again.after(4).savesHeld, 3u);
}

TEST(ColorEditor, LeavingPutsTheMenuBackAndKeepsChanges) {
    for (const std::string& leave : {key::enter, key::escape}) {
        ColorsRun run(key::right + key::f1 + "q" + "R" + key::down + key::left + leave, Settings{},
                      [](Program& p) { p.console.fixRandomSeed(5); });
        const Shot& menuAfter = run.after(11);
        EXPECT_EQ(menuAfter.cells, run.menuBefore().cells);
        EXPECT_EQ(menuAfter.savesHeld, 1u);
        EXPECT_TRUE(shows(menuAfter, 36, 12, "VX Colors", attr(black, lightGrey)));
        Colors want = randomisedFrom(5);
        want[1] = want[1] == 1 ? 15 : int16_t(want[1] - 1);
        EXPECT_EQ(colorsOf(run.settings()), want) << "left with byte " << int(leave[0]);
    }
}

TEST(ColorEditor, SpaceAndOtherKeysDoNothing) {
    ColorsRun run(" xA" + key::enter);
    EXPECT_EQ(run.settings(), Settings{});
    for (size_t n = 1; n <= 3; ++n) EXPECT_EQ(run.after(n).cells, run.after(0).cells) << "after byte " << n;
}

}  // namespace
}  // namespace doduv::test
