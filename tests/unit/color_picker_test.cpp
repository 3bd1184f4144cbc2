// The colour picker over the title screen: its window and swatches cell by cell,
// start cells and moves in colour terms, what Enter and Escape store, and the
// screen put back exactly.
#include "editors/color_picker.h"

#include <gtest/gtest.h>

#include "shell/title_screen.h"
#include "support/editors_b_recorder.h"
#include "support/harness.h"

namespace doduv::test {
namespace {

constexpr uint8_t fullBlock = 219;

// The swatch of a pickable colour: 1-15 on row 18, 17-31 on row 20, at column 8 + 4k.
GridCell swatchOf(int colour) { return {int16_t(8 + 4 * (colour % 16)), int16_t(colour > 16 ? 20 : 18)}; }

struct Picker {
    TestProgram t;
    std::vector<Frame> frames;
    Program& p = t.program;
    Picker(int16_t entry, int16_t colour, std::string_view keys) : t(keys) {
        drawTitleScreen(p);
        p.settings.entry(entry).color = colour;
        if (entry != 1) p.settings.entry(entry).ext = "BAT  ";
        recordFrames(t, frames);
    }
    void pick(int16_t entry, const std::string& ext) {
        pickColor(p, entry, ext);
        EXPECT_EQ(t.terminal.keysLeft(), 0u);
    }
};

// The '<' '>' markers stand around exactly one swatch: the one given.
void expectMarkersAt(const Frame& f, GridCell s) {
    for (int row : {18, 20})
        for (int x = 9; x <= 72; ++x) {
            const Cell c = f.at(x, row);
            const bool left = x == s.column - 1 && row == s.row, right = x == s.column + 2 && row == s.row;
            if (left || right)
                EXPECT_EQ(c, (Cell{uint8_t(left ? '<' : '>'), attr(white, black)})) << x << "," << row;
            else
                EXPECT_TRUE(c.ch != '<' && c.ch != '>') << "stray marker at " << x << "," << row;
        }
}

TEST(ColorPicker, WindowAndSwatchesAsDrawn) {
    Picker picker(2, 0, "\x1b");
    picker.pick(2, "EXE  ");
    const Frame& f = picker.frames.at(0);
    const uint8_t frame = attr(lightBlue, blue);
    EXPECT_EQ(f.at(8, 16), (Cell{218, frame}));
    EXPECT_EQ(f.at(73, 16), (Cell{191, frame}));
    EXPECT_EQ(f.at(8, 22), (Cell{192, frame}));
    EXPECT_EQ(f.at(73, 22), (Cell{217, frame}));
    EXPECT_EQ(f.at(32, 16), (Cell{196, frame}));
    EXPECT_EQ(f.at(33, 16), (Cell{'[', frame}));
    EXPECT_EQ(f.text(35, 16, 12), "Select Color");
    for (int x = 35; x <= 46; ++x) EXPECT_EQ(f.at(x, 16).attr, attr(white, blue)) << x;
    EXPECT_EQ(f.at(48, 16), (Cell{']', frame}));
    EXPECT_EQ(f.at(49, 16), (Cell{196, frame}));
    for (int y = 17; y <= 21; ++y) {
        EXPECT_EQ(f.at(8, y), (Cell{179, frame}));
        EXPECT_EQ(f.at(73, y), (Cell{179, frame}));
    }
    // The inside is cleared to black.
    for (int x = 9; x <= 72; ++x)
        for (int y : {17, 19, 21}) ASSERT_EQ(f.at(x, y), (Cell{' ', attr(lightBlue, black)})) << x << "," << y;
    for (int k = 1; k <= 15; ++k) {
        const int x = 8 + 4 * k;
        for (int dx : {0, 1}) {
            EXPECT_EQ(f.at(x + dx, 18), (Cell{fullBlock, attr(k, black)})) << "colour " << k;
            EXPECT_EQ(f.at(x + dx, 20), (Cell{fullBlock, attr(k, black, true)})) << "colour " << k + 16;
        }
    }
    EXPECT_EQ(f.at(15, 18), (Cell{' ', attr(lightBlue, black)}));
    EXPECT_EQ(f.at(11, 20), (Cell{' ', attr(lightBlue, black)}));
    expectMarkersAt(f, {12, 18});
    // The shadow darkens the title screen's shade below and to the right.
    for (int x = 10; x <= 75; ++x) EXPECT_EQ(f.at(x, 23), (Cell{177, attr(darkGrey, black)})) << x;
    for (int y = 17; y <= 22; ++y) EXPECT_EQ(f.at(75, y), (Cell{177, attr(darkGrey, black)})) << y;
    EXPECT_EQ(f.at(76, 20), (Cell{177, attr(lightGrey, blue)}));
}

TEST(ColorPicker, StartsOnTheStoredColour) {
    const struct {
        int16_t colour;
        GridCell start;
    } cases[] = {
        {1, {12, 18}}, {5, {28, 18}},  {15, {68, 18}}, {17, {12, 20}}, {21, {28, 20}}, {31, {68, 20}},
        {0, {12, 18}}, {16, {12, 18}}, {32, {12, 18}}, {99, {12, 18}}, {-1, {12, 18}}, {-31073, {12, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour));
        EXPECT_EQ(swatchPosition(c.colour), c.start);
        Picker k(3, c.colour, "\x1b");
        k.pick(3, "EXE  ");
        expectMarkersAt(k.frames.at(0), c.start);
    }
}

TEST(ColorPicker, MovesInColourTerms) {
    const std::string right = key::right, left = key::left, up = key::up, down = key::down;
    std::string thirtyRights, thirtyDowns;
    for (int i = 0; i < 30; ++i) thirtyRights += right, thirtyDowns += down;
    const struct {
        int16_t from;
        std::string keys;
        int16_t to;
    } cases[] = {
        {13, "", 13},      {0, "", 1},           {99, "", 1},         {1, right, 2},  {15, right, 17},
        {31, right, 1},    {1, left, 31},        {17, left, 15},      {20, left, 19}, {5, down, 21},
        {21, down, 6},     {31, down, 1},        {15, down, 31},      {1, up, 31},    {6, up, 21},
        {21, up, 5},       {1, thirtyRights, 1}, {1, thirtyDowns, 1}, {6, "h", 21},   {6, "H", 21},
        {6, "8", 21},      {5, "p", 21},         {5, "P", 21},        {5, "2", 21},   {2, "k", 1},
        {2, "K", 1},       {2, "4", 1},          {2, "m", 3},         {2, "M", 3},    {2, "6", 3},
        {7, "x ;\x08", 7}, {7, right + left, 7}, {7, "66", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.keys.size()) + " key bytes");
        Picker k(4, c.from, c.keys + key::enter);
        k.pick(4, "EXE  ");
        EXPECT_EQ(k.p.settings.entry(4), (ExtColorEntry{"EXE  ", c.to}));
        expectMarkersAt(k.frames.back(), swatchOf(c.to));
    }
}

TEST(ColorPicker, EnterOnEntryOneChangesOnlyItsColour) {
    Picker k(1, 13, key::right + key::enter);
    k.pick(1, "");
    EXPECT_EQ(k.p.settings.entry(1), (ExtColorEntry{"<DIR>", 14}));
}

TEST(ColorPicker, EnterStoresAtMostFiveCharactersOfTheText) {
    Picker k(30, 3, key::enter);
    k.pick(30, "ABCDEFG");
    EXPECT_EQ(k.p.settings.entry(30), (ExtColorEntry{"ABCDE", 3}));
}

TEST(ColorPicker, EscapeStoresNothingAndTheScreenComesBackExactly) {
    Picker k(2, 5, "m" + key::down + "\x1b");
    const CellBuffer under = k.p.console.screenCells;
    const Settings settings = k.p.settings;
    const size_t held = k.p.saves.held();
    k.pick(2, "EXE  ");
    EXPECT_EQ(k.p.settings, settings);
    EXPECT_EQ(firstDifference(k.p.console.screenCells, under), "");
    EXPECT_EQ(k.p.saves.held(), held);
    EXPECT_FALSE(k.p.popupSave.held());
    // Keys are kept upper-cased in lastKey.
    EXPECT_EQ(k.frames.at(1).lastKey, 'M');
    EXPECT_EQ(k.p.lastKey, 27);
}

TEST(ColorPicker, TheScreenComesBackAfterEnterToo) {
    Picker k(2, 5, key::left + key::enter);
    const CellBuffer under = k.p.console.screenCells;
    k.pick(2, "EXE  ");
    EXPECT_EQ(k.p.settings.entry(2).color, 4);
    EXPECT_EQ(firstDifference(k.p.console.screenCells, under), "");
    EXPECT_FALSE(k.p.popupSave.held());
}

}  // namespace
}  // namespace doduv::test
