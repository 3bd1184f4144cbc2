// The output side of the terminal: turns the console's cells into the fewest bytes that
// bring the terminal from its last frame to this one. This file walks the frame (changed
// rows, blank runs, short gaps, the last cell); the pen and the cursor moves have their own.
// Pure: the terminal's strings come in a TerminalCaps, bytes go out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"
#include "terminal/screen_writer_caps.h"
#include "terminal/screen_writer_moves.h"
#include "terminal/screen_writer_pen.h"
#include "terminal/soft_blink.h"

namespace doduv {

// The console's two cursors as a frame shows them (1-based console positions): its own,
// where the line field is typed, and the focus a screen declares (0, 0 for none).
struct FrameCursor {
    bool shown = false;
    int x = 1, y = 1;
    int focusX = 0, focusY = 0;
    // The console's own cursor has the two-line underline shape; any other the terminal
    // shows in its own.
    bool underline = false;
};

class ScreenWriter {
   public:
    // colors: 16, 8 or 0, as for terminalLook; utf8: glyphs as UTF-8, else line-drawing set and
    // ASCII; blink: who shows the blinking cells (the terminal only where caps has blink).
    ScreenWriter(TerminalCaps caps, bool utf8, int colors, BlinkMode blink = BlinkMode::terminal);
    // The pen and the moves keep a reference to the writer's own caps.
    ScreenWriter(const ScreenWriter&) = delete;
    ScreenWriter& operator=(const ScreenWriter&) = delete;

    // Where the 80x25 screen sits in a terminal of cols x rows, with hiddenRow (1-25) left
    // out and the rows below it one higher, or 0 for none; the next frame repaints all.
    void place(int originX, int originY, int cols, int rows, int hiddenRow = 0);
    // The terminal shows something unknown (another writer drew on it): repaint all next time.
    void forget();

    // Appends the bytes that show cells, then puts the terminal's cursor on the console's
    // while that is shown, else on the focus, hidden unless showAtFocus (where there is no
    // focus the cursor stays after the last cell written). Between frames the terminal is
    // left with no attribute and the normal character set on, so anything else may write to it.
    void frame(const CellBuffer& cells, const FrameCursor& cursor, std::string& out);
    void frame(const CellBuffer& cells, bool cursorVisible, int cursorX, int cursorY, std::string& out) {
        frame(cells, FrameCursor{cursorVisible, cursorX, cursorY}, out);
    }
    // The cursor shown at the focus too, for users who follow it by eye (--show-cursor).
    void showAtFocus(bool on) { showAtFocus_ = on; }
    // The terminal's cursor may have the underline now: its own shape (Se) puts it back.
    bool cursorShapeChanged() const { return cursorShape_ != 0; }

    // With BlinkMode::soft: whether the last frame shows blinking cells, and so needs the
    // next phase in softBlinkPhase; and the phase itself, which the next frame shows in those
    // cells alone. The phase starts on again after a repaint and whenever no cell blinks.
    bool blinkingShown() const { return blinkingShown_; }
    bool blinkOn() const { return blinkOn_; }
    void showBlink(bool on);

    // One line of plain text in the top row of an otherwise cleared terminal, cut to its
    // width; the next frame repaints all.
    void message(std::string_view text, std::string& out);

    // Every blank glyph is one look, so 0, 32 and 255 need not be redrawn over each other.
    // The attributes stay exact even so: a cursor on a blank shows its foreground.
    TermLook lookOf(Cell c) const {
        TermLook t = attrLooks_[c.attr];
        t.glyph = blankAttr_[c.attr] ? uint8_t(' ') : glyphLook_[c.ch];
        return t;
    }
    const std::string& bell() const { return caps_.bell; }

   private:
    struct alignas(8) Glyph {  // eight bytes, so a glyph's slot is found by a shift
        char bytes[4];
        uint8_t length;
        bool acs, blank;
    };
    using Looks = std::array<TermLook, screenWidth * screenHeight>;
    static std::array<Glyph, 256> glyphTable(const TerminalCaps& caps, bool utf8);

    void findChangedRows(const CellBuffer& cells);
    void repaintFrom(const Looks& target, std::string& out);
    void drawRow(int r, std::string& out);
    int putRun(int r, int c, std::string& out);
    int eraseBlankRun(int r, int c, std::string& out);
    void rewriteShortGap(int r, int c, std::string& out);
    void putGlyph(const TermLook& look, std::string& out);
    int terminalRow(int r) const { return originY_ + r - (hiddenRow_ >= 0 && r > hiddenRow_ ? 1 : 0); }
    void putCell(size_t at, int row, int col, const TermLook& look, std::string& out);
    void putLastCell(size_t at, int row, int col, const TermLook& look, std::string& out);
    bool eraseWorks(const TermLook& look) const;
    void placeCursor(int x, int y, bool visible, std::string& out);
    void noteBlinking();
    void shapeCursor(bool underline, std::string& out);

    TerminalCaps caps_;
    int colors_;
    std::array<Glyph, 256> glyphs_;
    bool usesAcs_;  // some glyph comes from the line-drawing set
    ScreenPen pen_;
    CursorMoves moves_;
    std::array<TermLook, 256> attrLooks_{};  // pen by attribute byte
    std::array<bool, 256> blankAttr_{};      // attributes under which no glyph shows (in this phase)
    // attrLooks_ and blankAttr_ as they are while blinking cells are on.
    std::array<TermLook, 256> steadyLooks_{};
    std::array<bool, 256> blankSteady_{};
    std::array<uint8_t, 256> glyphLook_{};  // the glyph a character shows as, every blank as a space

    int originX_ = 0, originY_ = 0, cols_ = screenWidth, rows_ = screenHeight;
    int hiddenRow_ = -1;    // 0-based console row left out, -1 for none
    bool known_ = false;    // shown_, pen, charset and cursor state match the terminal
    Looks shown_, target_;  // filled whole by the first frame, before either is read
    CellBuffer lastCells_{};
    std::array<bool, screenHeight> dirtyRow_{};
    int cursorShown_ = -1;
    bool showAtFocus_ = false;
    BlinkMode blink_;
    bool blinkOn_ = true, blinkingShown_ = false;
    int cursorShape_ = 0;  // 1 the underline, 0 the terminal's own, -1 either (the terminal was away)
    std::string trial_;    // a short gap written on trial, kept between frames so it allocates once
};

}  // namespace doduv
