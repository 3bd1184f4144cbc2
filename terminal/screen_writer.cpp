// The frame walk: a greedy, row-major walk over the cells whose look changed. Rows whose
// cells are unchanged are passed over whole; in a changed row each changed cell gets the
// cheapest cursor move (or a short gap is printed again), a run of cells that the cursor,
// pen and character set already suit goes out in one append, and ECH or EL takes a run of
// blanks where erasing it is cheaper than printing it.
#include "terminal/screen_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/utf8.h"
#include "terminal/glyphs.h"
#include "terminal/palette.h"

namespace doduv {

namespace {

constexpr size_t cellCount = screenWidth * screenHeight;
constexpr size_t rowBytes = sizeof(Cell) * screenWidth;
constexpr int8_t unknownColor = -3;  // a look no cell has: the cell must be drawn
constexpr int longestGap = 6;        // unchanged cells worth rewriting instead of moving over

}  // namespace

std::array<ScreenWriter::Glyph, 256> ScreenWriter::glyphTable(const TerminalCaps& caps, bool utf8) {
    std::array<Glyph, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Glyph& g = table[size_t(b)];
        g.acs = false;
        if (utf8) {
            g.length = uint8_t(encodeUtf8(cp437ToUnicode[size_t(b)], g.bytes));
        } else {
            const NarrowGlyph n = narrowGlyph(uint8_t(b));
            const char line = n.acs != 0 ? caps.acsMap[size_t(uint8_t(n.acs)) & 127] : 0;
            g.acs = line != 0 && !caps.enterAcs.empty() && !caps.exitAcs.empty();
            g.bytes[0] = g.acs ? line : n.ascii;
            g.length = 1;
        }
        g.blank = !g.acs && g.length == 1 && g.bytes[0] == ' ';
    }
    return table;
}

ScreenWriter::ScreenWriter(TerminalCaps caps, bool utf8, int colors, BlinkMode blink)
    : caps_(std::move(caps)),
      colors_(colors),
      glyphs_(glyphTable(caps_, utf8)),
      usesAcs_(std::any_of(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) { return g.acs; })),
      pen_(caps_, colors, usesAcs_),
      moves_(caps_),
      blink_(blink) {
    // A blink the terminal does not draw is no attribute to send.
    const bool terminalBlinks = blink_ == BlinkMode::terminal && !caps_.blink.empty();
    for (int a = 0; a < 256; ++a) {
        const TerminalLook l = terminalLook(uint8_t(a), colors_);
        TermLook& t = attrLooks_[size_t(a)];
        t.fg = int8_t(l.fg), t.bg = int8_t(l.bg);
        t.flags = uint8_t((l.bold ? TermLook::boldFlag : 0) | (l.blink && terminalBlinks ? TermLook::blinkFlag : 0) |
                          (l.reverse ? TermLook::reverseFlag : 0));
        // With eight colours, text in its own background colour shows only the background.
        blankSteady_[size_t(a)] = l.hidden || (colors_ == 8 && l.fg == l.bg && !l.bold);
    }
    blankAttr_ = blankSteady_;
    steadyLooks_ = attrLooks_;
    for (int ch = 0; ch < 256; ++ch) glyphLook_[size_t(ch)] = glyphs_[size_t(ch)].blank ? uint8_t(' ') : uint8_t(ch);
}

void ScreenWriter::forget() {
    known_ = false, cursorShown_ = -1;
    if (cursorShape_ == 1) cursorShape_ = -1;
    blinkingShown_ = false;
    showBlink(true);
}

// Off, a blinking cell shows as on the PC: its glyph in its background colour, which is a
// blank in that colour, the cheapest thing to send. Only the blinking cells get new looks.
void ScreenWriter::showBlink(bool on) {
    if (blink_ != BlinkMode::soft || on == blinkOn_) return;
    blinkOn_ = on;
    for (size_t a = blinkBit; a < 256; ++a) {
        TermLook t = steadyLooks_[a];
        if (!on) {
            if (t.bg >= 0) t.fg = t.bg;
            t.flags &= TermLook::reverseFlag;
        }
        attrLooks_[a] = t;
        blankAttr_[a] = !on || blankSteady_[a];
    }
    if (!known_) return;
    for (size_t i = 0; i < cellCount; ++i)
        if (lastCells_[i].attr & blinkBit) target_[i] = lookOf(lastCells_[i]), dirtyRow_[i / screenWidth] = true;
}

void ScreenWriter::noteBlinking() {
    blinkingShown_ = false;
    for (int r = 0; r < screenHeight && !blinkingShown_; ++r)
        for (size_t i = size_t(r * screenWidth); r != hiddenRow_ && i < size_t((r + 1) * screenWidth); ++i)
            if (lastCells_[i].attr & blinkBit) {
                blinkingShown_ = true;
                break;
            }
    // Blinking cells that come up later start on.
    if (!blinkingShown_) showBlink(true);
}

// Where the entry can shape the cursor: the underline while it is shown with that shape,
// else the terminal's own.
void ScreenWriter::shapeCursor(bool underline, std::string& out) {
    if (caps_.underlineCursor.empty()) return;
    const int want = underline ? 1 : 0;
    if (want == cursorShape_) return;
    out += want ? caps_.underlineCursor : caps_.ownCursor;
    cursorShape_ = want;
}

void ScreenWriter::place(int originX, int originY, int cols, int rows, int hiddenRow) {
    originX_ = originX, originY_ = originY, cols_ = cols, rows_ = rows;
    hiddenRow_ = hiddenRow - 1;
    forget();
}

void ScreenWriter::putGlyph(const TermLook& look, std::string& out) {
    const Glyph& g = glyphs_[look.glyph];
    if (g.acs || !pen_.charsetNormal()) pen_.setCharset(g.acs, out);
    pen_.set(look, out);
    out.append(g.bytes, g.length);
}

void ScreenWriter::putCell(size_t at, int row, int col, const TermLook& look, std::string& out) {
    if (row == rows_ - 1 && col == cols_ - 1 && caps_.autoMargins && !caps_.newlineGlitch) {
        putLastCell(at, row, col, look, out);
        return;
    }
    putGlyph(look, out);
    TerminalCursor& cursor = moves_.cursor;
    if (cursor.wrapPending) cursor.row = row, cursor.wrapPending = false;
    if (col < cols_ - 1) {
        cursor.col = col + 1;
    } else if (caps_.autoMargins && caps_.newlineGlitch) {
        cursor.col = col, cursor.wrapPending = true;
    } else if (caps_.autoMargins) {
        // Wrapped at once, says terminfo; but many terminals that call themselves ansi wait
        // for the next glyph, as xterm does. Where the cursor is now is only sure after a move.
        cursor.known = false;
    } else {
        cursor.col = col;
    }
    shown_[at] = look;
}

// The last cell of a terminal that wraps at once: printing there would scroll it. With
// auto margins off it is an ordinary cell; else the glyph goes one cell left and a blank
// inserted before it pushes it into the corner, and the cell on its left is drawn again.
// A terminal with neither keeps whatever its last cell shows.
void ScreenWriter::putLastCell(size_t at, int row, int col, const TermLook& look, std::string& out) {
    const bool insertBlank = !caps_.insertBlank.empty();
    const bool insertMode = !caps_.enterInsert.empty() && !caps_.exitInsert.empty();
    if (!caps_.autoMarginsOff.empty() && !caps_.autoMarginsOn.empty()) {
        out += caps_.autoMarginsOff;
        putGlyph(look, out);
        out += caps_.autoMarginsOn;
        moves_.cursor.known = false;
    } else if (col > originX_ && (insertBlank || insertMode)) {
        moves_.moveTo(row, col - 1, true, out);
        putGlyph(look, out);
        moves_.cursor.col = col;
        moves_.moveTo(row, col - 1, false, out);
        if (insertBlank) {
            out += caps_.insertBlank;
            putGlyph(target_[at - 1], out);
        } else {
            out += caps_.enterInsert;
            putGlyph(target_[at - 1], out);
            out += caps_.exitInsert;
        }
        moves_.cursor.col = col;
    } else {
        return;
    }
    shown_[at] = look;
}

// An erased cell has the default foreground and no attributes, and the pen's background
// only where the terminal erases in it (bce): exactly these blanks may be erased.
bool ScreenWriter::eraseWorks(const TermLook& look) const {
    return look.glyph == ' ' && look.fg == -1 && look.flags == 0 && (caps_.backColorErase || look.bg == -1);
}

void ScreenWriter::repaintFrom(const Looks& target, std::string& out) {
    if (usesAcs_) out += caps_.enableAcs;
    pen_.forget();
    // Clearing in the commonest blank colour saves erasing those blanks one run at a time;
    // in a larger terminal the margin keeps the default colours.
    int8_t clearBg = -1;
    const int shownRows = screenHeight - (hiddenRow_ >= 0 ? 1 : 0);
    if (caps_.backColorErase && originX_ == 0 && originY_ == 0 && cols_ == screenWidth && rows_ == shownRows) {
        std::array<int, 16> count{};
        for (int r = 0; r < screenHeight; ++r)
            for (size_t i = size_t(r * screenWidth); r != hiddenRow_ && i < size_t((r + 1) * screenWidth); ++i)
                if (eraseWorks(target[i]) && target[i].bg >= 0) ++count[size_t(target[i].bg)];
        const auto most = std::max_element(count.begin(), count.end());
        if (*most > 0) clearBg = int8_t(most - count.begin());
    }
    const TermLook blank{' ', -1, clearBg, 0};
    pen_.set(blank, out);
    if (caps_.clearScreen.empty()) {
        shown_.fill(TermLook{' ', unknownColor, unknownColor, 0});
        moves_.cursor.known = false;
    } else {
        out += caps_.clearScreen;
        shown_.fill(blank);
        moves_.cursor = TerminalCursor{0, 0, true, false};
    }
    known_ = true;
}

void ScreenWriter::message(std::string_view text, std::string& out) {
    pen_.leaveDefault(out);
    if (!caps_.hideCursor.empty()) out += caps_.hideCursor;
    if (!caps_.clearScreen.empty()) {
        out += caps_.clearScreen;
    } else {
        for (int row = rows_ - 1; row >= 0; --row) out += caps_.moveTo(row, 0) + caps_.clearToEnd;
    }
    out += caps_.moveTo(0, 0);
    out.append(text.substr(0, size_t(std::max(0, cols_ - 1))));
    out += caps_.clearToEnd;
    forget();
    cursorShown_ = caps_.hideCursor.empty() ? -1 : 0;
}

// Only rows whose console cells changed need new looks, and in them only the changed cells;
// the rest already show theirs.
void ScreenWriter::findChangedRows(const CellBuffer& cells) {
    if (!known_) {
        for (size_t i = 0; i < cellCount; ++i) target_[i] = lookOf(cells[i]);
        lastCells_ = cells;
        dirtyRow_.fill(true);
        return;
    }
    for (int r = 0; r < screenHeight; ++r) {
        const size_t from = size_t(r * screenWidth), to = from + screenWidth;
        if (std::memcmp(&cells[from], &lastCells_[from], rowBytes) == 0) continue;
        for (size_t i = from; i < to; ++i)
            if (std::bit_cast<uint16_t>(cells[i]) != std::bit_cast<uint16_t>(lastCells_[i]))
                target_[i] = lookOf(cells[i]), lastCells_[i] = cells[i];
        dirtyRow_[size_t(r)] = true;
    }
}

// From cell c of row r, a run of blanks the terminal can erase, when erasing is cheaper
// than printing; returns the column after what was erased, or c when nothing was.
int ScreenWriter::eraseBlankRun(int r, int c, std::string& out) {
    const size_t rowStart = size_t(r * screenWidth), i = rowStart + size_t(c);
    const TermLook& t = target_[i];
    int run = 1, lastNeeded = 0;
    for (; c + run < screenWidth && target_[i + size_t(run)].word() == t.word(); ++run)
        if (shown_[i + size_t(run)].word() != t.word()) lastNeeded = run;
    const int n = lastNeeded + 1;
    bool moreAfter = false;
    for (int j = c + run; j < screenWidth && !moreAfter; ++j)
        moreAfter = shown_[rowStart + size_t(j)].word() != target_[rowStart + size_t(j)].word();
    // EL reaches the terminal's right edge: only where that is the screen's, or the colour is the default.
    const bool elFits =
        c + run == screenWidth && !caps_.clearToEnd.empty() && (originX_ + screenWidth == cols_ || t.bg == -1);
    const std::string* erase = nullptr;
    if (elFits && caps_.clearToEnd.size() < size_t(n)) {
        erase = &caps_.clearToEnd;
    } else if (const std::string* ech = n > 1 ? moves_.eraseChars(n) : nullptr) {
        size_t cost = ech->size();
        if (moreAfter) {
            const std::string* cuf = moves_.moveRight(n);
            cost += cuf != nullptr ? cuf->size() : size_t(n) + 8;
        }
        if (cost < size_t(n)) erase = ech;
    }
    if (erase == nullptr || erase->empty()) return c;
    moves_.moveTo(terminalRow(r), originX_ + c, false, out);
    pen_.set(t, out);
    out += *erase;
    const int upTo = *erase == caps_.clearToEnd ? screenWidth : c + n;
    for (int j = c; j < upTo; ++j) shown_[rowStart + size_t(j)] = t;
    return upTo;
}

// A few unchanged cells between the cursor and cell c of row r may cost less to print
// again than to move over: then they are printed, and the cursor stands at c.
void ScreenWriter::rewriteShortGap(int r, int c, std::string& out) {
    const TerminalCursor& cursor = moves_.cursor;
    const int ty = terminalRow(r), tx = originX_ + c, gapFrom = cursor.col - originX_;
    if (!cursor.known || cursor.wrapPending || cursor.row != ty || gapFrom < 0 || gapFrom >= c ||
        c - gapFrom > longestGap)
        return;
    trial_.clear();
    const ScreenPen::State saved = pen_.state();
    for (int j = gapFrom; j < c; ++j) putGlyph(target_[size_t(r * screenWidth + j)], trial_);
    if (trial_.size() < moves_.cost(ty, tx, true)) {
        out += trial_;
        moves_.cursor.col = tx;
    } else {
        pen_.restore(saved);
    }
}

// From cell c of row r, the changed cells that need no move, no pen change and no other
// character set, up to the terminal's last column (whose wrap putCell handles), in one
// append; returns the column after them. A blank that could be erased ends the run, so
// that eraseBlankRun weighs it as it would have.
int ScreenWriter::putRun(int r, int c, std::string& out) {
    TerminalCursor& cursor = moves_.cursor;
    if (!cursor.known || cursor.wrapPending || cursor.row != terminalRow(r) || cursor.col != originX_ + c ||
        !pen_.known() || !pen_.charsetKnown())
        return c;
    const uint32_t pen = pen_.word();
    const bool lineDrawing = pen_.charsetIs(true);
    TermLook blank = std::bit_cast<TermLook>(pen);
    blank.glyph = ' ';
    const bool blankErases = eraseWorks(blank);
    const int end = std::min(screenWidth, cols_ - 1 - originX_);
    // Each glyph is copied as its whole four-byte slot, which costs less than a copy of its
    // length; the bytes past the glyph are overwritten by the next one or left unsent.
    char run[screenWidth * sizeof(Glyph::bytes)];
    size_t length = 0;
    const size_t from = size_t(r * screenWidth + c);
    for (; c < end; ++c) {
        const size_t i = size_t(r * screenWidth + c);
        const TermLook t = target_[i];
        if (shown_[i].word() == t.word() || t.penWord() != pen || (t.glyph == ' ' && blankErases)) break;
        const Glyph& g = glyphs_[t.glyph];
        if (g.acs != lineDrawing) break;
        std::memcpy(run + length, g.bytes, sizeof g.bytes);
        length += g.length;
    }
    const size_t to = size_t(r * screenWidth + c);
    std::copy(target_.begin() + long(from), target_.begin() + long(to), shown_.begin() + long(from));
    out.append(run, length);
    cursor.col = originX_ + c;
    return c;
}

void ScreenWriter::drawRow(int r, std::string& out) {
    const size_t rowStart = size_t(r * screenWidth);
    for (int c = 0; c < screenWidth;) {
        const size_t i = rowStart + size_t(c);
        if (shown_[i].word() == target_[i].word()) {
            ++c;
            continue;
        }
        if (eraseWorks(target_[i])) {
            const int after = eraseBlankRun(r, c, out);
            if (after != c) {
                c = after;
                continue;
            }
        }
        rewriteShortGap(r, c, out);
        moves_.moveTo(terminalRow(r), originX_ + c, true, out);
        putCell(i, terminalRow(r), originX_ + c, target_[i], out);
        c = putRun(r, c + 1, out);
    }
    // A cell left undrawn (a corner that would scroll) keeps its row for the next frame.
    dirtyRow_[size_t(r)] = std::memcmp(&shown_[rowStart], &target_[rowStart], sizeof(TermLook) * screenWidth) != 0;
}

void ScreenWriter::frame(const CellBuffer& cells, const FrameCursor& cursor, std::string& out) {
    // The terminal's cursor goes on the console's cursor while that is shown, else on the
    // focus, where screen readers and braille displays look; on the row left out it can be
    // neither placed nor shown.
    const int x = cursor.shown ? cursor.x : cursor.focusX, y = cursor.shown ? cursor.y : cursor.focusY;
    const bool onShownRow = y - 1 != hiddenRow_;
    const bool placed = x >= 1 && y >= 1 && onShownRow;
    const bool visible = cursor.shown ? onShownRow : placed && showAtFocus_;
    const bool repaint = !known_;
    findChangedRows(cells);
    if (repaint) repaintFrom(target_, out);
    if (!visible && cursorShown_ != 0 && !caps_.hideCursor.empty()) {
        out += caps_.hideCursor;
        cursorShown_ = 0;
    }
    if (hiddenRow_ >= 0) dirtyRow_[size_t(hiddenRow_)] = false;
    for (int r = 0; r < screenHeight; ++r)
        if (dirtyRow_[size_t(r)]) drawRow(r, out);
    pen_.leavePlain(out);
    if (blink_ == BlinkMode::soft) noteBlinking();
    // The underline is the console's own cursor's shape: one shown at the focus keeps the
    // terminal's own.
    shapeCursor(cursor.shown && visible && cursor.underline, out);
    if (placed) placeCursor(x, y, visible, out);
}

// The end of every frame, whatever drew it: the terminal's cursor at (x, y), a 1-based
// console position on a row the terminal shows.
void ScreenWriter::placeCursor(int x, int y, bool visible, std::string& out) {
    moves_.moveTo(terminalRow(y - 1), originX_ + x - 1, false, out);
    if (visible && cursorShown_ != 1 && !caps_.showCursor.empty()) {
        out += caps_.showCursor;
        cursorShown_ = 1;
    }
}

}  // namespace doduv
