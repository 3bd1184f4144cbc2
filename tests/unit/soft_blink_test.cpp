// Who blinks the blinking cells (the terminal, the program or nobody), what the writer
// sends in each phase of the program's own blink, and the line field's cursor shape: the
// writer's bytes replayed into the terminal model, with xterm-256color's strings.
#include "terminal/soft_blink.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/harness.h"
#include "support/skip.h"
#include "support/terminal_model.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_entry.h"

namespace doduv::test {
namespace {

// These tests decide who blinks the blinking cells and check the bytes ScreenWriter sends for it.
// A free test runs blinkModeFor over a table, then the WriterBlink fixture builds a writer from
// the xterm-256color entry and feeds each frame's bytes into a terminal model. The model and the
// writer both keep state between frames, so a test is a sequence: place the writer, draw, change
// the phase with showBlink, draw again, look at the cells. The last tests follow the cursor's
// shape through the same path, and through entries that have no strings for it.
TEST(BlinkMode, TheTerminalBlinksUnlessItsEntryCannotOrItIsKnownToDrawNone) {
    const struct {
        const char* term;
        bool entryBlinks;
        const char* setting;
        BlinkMode mode;
    } cases[] = {
        {"xterm-256color", true, nullptr, BlinkMode::terminal},
        {"tmux-256color", true, nullptr, BlinkMode::terminal},
        {"xterm-kitty", false, nullptr, BlinkMode::soft},
        {"alacritty", true, nullptr, BlinkMode::soft},
        {"alacritty-direct", true, nullptr, BlinkMode::soft},
        {"rxvt-unicode", true, nullptr, BlinkMode::soft},
        {"rxvt-unicode-256color", true, nullptr, BlinkMode::soft},
        // Only the names themselves and their variants: other terminals of like names blink.
        {"rxvt", true, nullptr, BlinkMode::terminal},
        {"rxvt-unicodeX", true, nullptr, BlinkMode::terminal},
        {"xalacritty", true, nullptr, BlinkMode::terminal},
        {"xterm-256color", true, "soft", BlinkMode::soft},
        {"xterm-256color", true, "OFF", BlinkMode::off},
        {"xterm-kitty", false, "Terminal", BlinkMode::terminal},
        {"xterm-kitty", false, "off", BlinkMode::off},
        {"alacritty", true, "terminal", BlinkMode::terminal},
        // Anything else is the rule alone.
        {"xterm-kitty", false, "", BlinkMode::soft},
        {"xterm-256color", true, "yes", BlinkMode::terminal},
        {"xterm-kitty", false, "soft ", BlinkMode::soft},
        {"xterm-256color", true, "0", BlinkMode::terminal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blinkModeFor(c.term, c.entryBlinks, c.setting), c.mode)
            << c.term << (c.entryBlinks ? " (blink)" : " (no blink)")
            << " DODUV_BLINK=" << (c.setting ? c.setting : "(unset)");
}

// Both are 1-based screen positions, so code that indexes the buffer or the model subtracts one.
constexpr int swatchRow = 20, swatchesFrom = 12;  // the picker's blinking row: colours 17-31

// Text on blue, and a row of fifteen blinking two-cell swatches on black, four columns apart.
CellBuffer pickerLike() {
    // The buffer is flat and 0-based, row after row: 2 * screenWidth + 10 is row 3, column 11.
    CellBuffer cells;
    cells.fill(Cell{' ', attr(lightGrey, blue)});
    // Fourteen is the length of the text without its terminating zero, which must not become a
    // cell.
    for (int i = 0; i < 14; ++i)
        cells[size_t(2 * screenWidth + 10 + i)] = Cell{uint8_t("Select Color !"[i]), attr(white, blue)};
    // Swatch k takes columns 12 + 4 * (k - 1) and the next: 12 and 13 for k = 1, 68 and 69 for k =
    // 15. Colours start at 1, since 0 would be black on black.
    for (int k = 1; k <= 15; ++k)
        for (int d = 0; d < 2; ++d)
            cells[size_t((swatchRow - 1) * screenWidth + swatchesFrom - 1 + 4 * (k - 1) + d)] =
                Cell{219, attr(k, black, true)};
    return cells;
}

// Must agree with the cells pickerLike sets to blink. Column 69 gives k = 57 and 57 % 4 = 1, a
// swatch; column 70 gives 58 % 4 = 2, the gap after it.
bool blinks(int x, int y) {
    const int k = x - swatchesFrom;
    return y == swatchRow && k >= 0 && k < 60 && k % 4 < 2;
}

class WriterBlink : public ::testing::Test {
   protected:
    void SetUp() override {
        entry_ = terminalEntryFor("xterm-256color");
        if (!entry_) DODUV_SKIP("terminfo has no xterm-256color");
        // An empty string would be found at position 0 of any output, so the test that the shape
        // is not sent twice needs a real one.
        ASSERT_FALSE(entry_->writer.underlineCursor.empty()) << "precondition: xterm-256color has Ss and Se";
    }
    // Places the writer over the whole screen, so the first frame after it draws everything. A
    // test that needs a clean start makes a new writer.
    std::unique_ptr<ScreenWriter> make(BlinkMode mode) const {
        auto w = std::make_unique<ScreenWriter>(entry_->writer, true, entry_->session.colors, mode);
        w->place(0, 0, screenWidth, screenHeight);
        return w;
    }
    // The console's cursor at (30, 5), shown or not, the underline or another shape.
    std::string frame(ScreenWriter& w, const CellBuffer& cells, bool cursor = false, bool underline = false) {
        // The string starts empty, so what is returned is this frame's output alone, and an empty
        // result means that nothing was sent.
        std::string out;
        w.frame(cells, FrameCursor{.shown = cursor, .x = 30, .y = 5, .underline = underline}, out);
        model_.feed(out);
        // Each frame also checks that the model understood every sequence; one it did not know
        // could leave its cells wrong without another sign.
        EXPECT_EQ(model_.unknown, 0);
        return out;
    }
    // The row of swatches as the model shows it: a letter a cell, '#' a block, ' ' a blank,
    // upper case where the cell has the blink attribute.
    std::string swatches() const {
        std::string s;
        for (int x = swatchesFrom; x < swatchesFrom + 60; ++x) {
            // The model counts rows and columns from 0, the constants here from 1.
            const ModelCell& c = model_.at(swatchRow - 1, x - 1);
            s += c.ch == U'\u2588' ? (c.blink ? 'B' : '#')
                 : c.ch == U' '    ? (c.blink ? '_' : ' ')
                 : c.ch == U'X'    ? 'X'
                                   : '?';
        }
        return s;
    }
    std::optional<TerminalEntry> entry_;
    // Lives as long as the test, so cells that a frame does not rewrite keep what earlier frames,
    // or the test itself, put there.
    TerminalModel model_{screenWidth, screenHeight, true};
};

// Four characters a swatch make 60, the width swatches() reads, so the results compare directly.
std::string fifteen(const std::string& swatchAndGap) {
    std::string s;
    for (int k = 0; k < 15; ++k) s += swatchAndGap;
    return s;
}
const std::string swatchesOn = fifteen("##  "), swatchesOff = fifteen("    ");

// Draws the on phase, marks the cells that do not blink, then switches phase. The buffer stays the
// same throughout, so whatever is rewritten comes from the phase alone.
TEST_F(WriterBlink, SoftBlinkRewritesOnlyTheBlinkingCellsEachPhaseWithNoBlinkAttribute) {
    const auto writer = make(BlinkMode::soft);
    ScreenWriter& w = *writer;
    const CellBuffer cells = pickerLike();
    frame(w, cells);
    EXPECT_EQ(swatches(), swatchesOn);
    EXPECT_TRUE(w.blinkingShown());
    EXPECT_TRUE(w.blinkOn());

    // Every other cell marked, so a rewrite of any of them would show.
    for (int y = 1; y <= screenHeight; ++y)
        for (int x = 1; x <= screenWidth; ++x)
            if (!blinks(x, y)) model_.at(y - 1, x - 1).ch = U'X';
    // Takes no output string: the phase only reaches the terminal with the next frame.
    w.showBlink(false);
    const std::string off = frame(w, cells);
    // Each swatch has become two plain blanks, and the gaps still carry their marks.
    EXPECT_EQ(swatches(), fifteen("  XX"));
    // Looks at the first cell of each swatch, columns 12, 16 and so on to 68.
    for (int x = swatchesFrom; x < swatchesFrom + 58; x += 4)
        EXPECT_EQ(model_.at(swatchRow - 1, x - 1).bg, 0) << "off, a swatch is a blank in its background, black";
    int marked = 0;
    for (int y = 1; y <= screenHeight; ++y)
        for (int x = 1; x <= screenWidth; ++x) marked += model_.at(y - 1, x - 1).ch == U'X';
    // Fifteen swatches of two cells are the thirty that lost or never had a mark.
    EXPECT_EQ(marked, screenWidth * screenHeight - 30) << "only the thirty blinking cells were written";
    EXPECT_TRUE(model_.attributesOff());

    w.showBlink(true);
    frame(w, cells);
    // The whole row cannot be compared with swatchesOn, because the gaps still hold the X marks.
    EXPECT_EQ(swatches().substr(0, 2), "##");
    EXPECT_EQ(model_.text(swatchRow - 1, swatchesFrom - 1, 6), "\u2588\u2588XX\u2588\u2588");
}

TEST_F(WriterBlink, TheTerminalsBlinkIsSentAsItsAttributeAndOffShowsTheCellsSteady) {
    const struct {
        BlinkMode mode;
        char block;
    } cases[] = {{BlinkMode::terminal, 'B'}, {BlinkMode::off, '#'}};
    for (const auto& c : cases) {
        // A new model for each mode, so that cells drawn under the previous one cannot pass for
        // this one's.
        model_ = TerminalModel(screenWidth, screenHeight, true);
        const auto writer = make(c.mode);
        ScreenWriter& w = *writer;
        frame(w, pickerLike());
        w.showBlink(false);  // only the program's own blink has phases
        std::string again;
        // Called without the helper, so these bytes are not fed to the model and swatches() below
        // still shows the first frame.
        w.frame(pickerLike(), false, 30, 5, again);
        EXPECT_EQ(again, "") << "nothing changed, nothing sent";
        EXPECT_FALSE(w.blinkingShown()) << "no phase to wait for";
        // Gives "BB  " where the terminal blinks and "##  " where nobody does.
        EXPECT_EQ(swatches(), fifteen(std::string(2, c.block) + "  "));
    }
}

// Reaches the off phase twice and leaves it in two ways, by placing the writer again and by a
// frame with no blinking cell. Neither calls showBlink(true), so the writer itself must go back to
// on.
TEST_F(WriterBlink, SoftBlinkStartsOnAgainAfterARepaintAndOnceNoCellBlinks) {
    const auto writer = make(BlinkMode::soft);
    ScreenWriter& w = *writer;
    CellBuffer cells = pickerLike();
    frame(w, cells);
    w.showBlink(false);
    frame(w, cells);
    // The rest means something only if the off phase is really on the screen, so a failure here
    // ends the test.
    ASSERT_EQ(swatches(), swatchesOff);
    w.place(0, 0, screenWidth, screenHeight);  // a repaint: after a continue, a resize
    frame(w, cells);
    EXPECT_TRUE(w.blinkOn());
    EXPECT_EQ(swatches(), swatchesOn);

    w.showBlink(false);
    frame(w, cells);
    CellBuffer none = cells;
    // Clears the blink bit alone; the characters and colours stay as they were.
    for (Cell& c : none) c.attr &= uint8_t(~blinkBit);
    frame(w, none);
    EXPECT_FALSE(w.blinkingShown());
    EXPECT_TRUE(w.blinkOn()) << "blinking cells that come up later start on";
    frame(w, cells);
    EXPECT_EQ(swatches(), swatchesOn);
}

// Rewriting the swatches moves the terminal's cursor to row 20, so the frame has to bring it back
// to (30, 5) afterwards.
TEST_F(WriterBlink, ABlinkFrameLeavesTheShownCursorWhereItWas) {
    const auto writer = make(BlinkMode::soft);
    ScreenWriter& w = *writer;
    frame(w, pickerLike(), true, true);
    w.showBlink(false);
    const std::string off = frame(w, pickerLike(), true, true);
    EXPECT_EQ(swatches(), swatchesOff);
    EXPECT_TRUE(model_.cursorVisible());
    EXPECT_EQ(model_.cursorRow() + 1, 5);
    EXPECT_EQ(model_.cursorCol() + 1, 30);
    EXPECT_EQ(off.find(entry_->writer.underlineCursor), std::string::npos) << "the shape is sent once";
}

// One writer goes through hidden, underline, hidden, another shape and underline again.
// cursorShapeChanged() must be true just while the terminal holds a shape it has to be given back.
TEST_F(WriterBlink, TheUnderlineWhileTheCursorIsShownWithItTheTerminalsOwnShapeOtherwise) {
    const auto writer = make(BlinkMode::terminal);
    ScreenWriter& w = *writer;
    const CellBuffer cells = pickerLike();
    frame(w, cells);
    // The model has style 0 until a shape is sent to it.
    EXPECT_EQ(model_.cursorStyle(), 0) << "a hidden cursor keeps whatever shape the terminal had";
    EXPECT_FALSE(w.cursorShapeChanged());

    frame(w, cells, true, true);
    EXPECT_EQ(model_.cursorStyle(), 4) << "a steady underline";
    EXPECT_TRUE(w.cursorShapeChanged());
    EXPECT_EQ(frame(w, cells, true, true), "") << "nothing again while it stays";

    frame(w, cells, false);  // hidden, the console's cursor has no shape
    EXPECT_EQ(model_.cursorStyle(), 2) << "xterm-256color's Se, the terminal's own";
    EXPECT_FALSE(w.cursorShapeChanged());
    EXPECT_EQ(frame(w, cells, false), "");

    // Shown in another shape: the terminal's own.
    frame(w, cells, true);
    EXPECT_EQ(model_.cursorStyle(), 2);

    // After a repaint (the terminal was away: a stop, a resize) the underline is sent again.
    frame(w, cells, true, true);
    w.place(0, 0, screenWidth, screenHeight);
    // The terminal now has its own shape again, while cells and cursor are the same as in the last
    // frame; only the place() before makes the writer send the underline once more.
    model_.feed(entry_->session.ownCursor);  // what a stop's restore sends
    EXPECT_TRUE(w.cursorShapeChanged()) << "the restore of an end must still put the shape back";
    frame(w, cells, true, true);
    EXPECT_EQ(model_.cursorStyle(), 4);
}

// Asks for the underline from entries that lack the strings. The frame must be drawn without a
// shape, and no shape may be reported as needing a restore.
TEST(CursorShape, NotSentWhereTheEntryCannotShapeTheCursor) {
    for (const char* term : {"screen", "linux", "vt100"}) {
        const std::optional<TerminalEntry> entry = terminalEntryFor(term);
        if (!entry) DODUV_SKIP("terminfo has no " << term);
        EXPECT_TRUE(entry->writer.underlineCursor.empty() && entry->session.ownCursor.empty()) << term;
        ScreenWriter w(entry->writer, true, entry->session.colors);
        w.place(0, 0, screenWidth, screenHeight);
        std::string out;
        w.frame(pickerLike(), FrameCursor{.shown = true, .x = 30, .y = 5, .underline = true}, out);
        // A cursor style sequence ends in a blank and a q, so this finds one whatever its number.
        EXPECT_EQ(out.find(" q"), std::string::npos) << term;
        EXPECT_FALSE(w.cursorShapeChanged()) << term;
    }
}

}  // namespace
}  // namespace doduv::test
