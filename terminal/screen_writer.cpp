// The screen writer: a greedy, row-major walk over the cells whose look changed, choosing
// for each the cheapest cursor move (or rewriting a short gap), one merged SGR sequence per
// pen change, and ECH or EL where a run of blanks is cheaper to erase than to print.
#include "terminal/screen_writer.h"

#include <algorithm>
#include <utility>

#include "terminal/glyphs.h"
#include "terminal/palette.h"

namespace doduv {

namespace {

constexpr size_t cellCount = screenWidth * screenHeight;
constexpr int8_t unknownColor = -3;  // a look no cell has: the cell must be drawn
constexpr int longestGap = 6;        // unchanged cells worth rewriting instead of moving over

// The parameters of an "ESC [ params m" string, or false when it is something else.
bool csiParams(const std::string& s, std::string& params) {
    if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return false;
    params = s.substr(2, s.size() - 3);
    return !params.empty() && params.find_first_not_of("0123456789;") == std::string::npos;
}

void eraseAll(std::string& s, const std::string& part) {
    if (part.empty()) return;
    for (size_t at; (at = s.find(part)) != std::string::npos;) s.erase(at, part.size());
}

void appendUtf8(char32_t c, char* bytes, uint8_t& length) {
    if (c < 0x80) {
        bytes[0] = char(c), length = 1;
    } else if (c < 0x800) {
        bytes[0] = char(0xC0 | (c >> 6)), bytes[1] = char(0x80 | (c & 0x3F)), length = 2;
    } else {
        bytes[0] = char(0xE0 | (c >> 12)), bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F)), length = 3;
    }
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalCaps caps, bool utf8, int colors) : caps_(std::move(caps)), colors_(colors) {
    for (int b = 0; b < 256; ++b) {
        Glyph& g = glyphs_[size_t(b)];
        g.acs = false;
        if (utf8) {
            appendUtf8(cp437ToUnicode[size_t(b)], g.bytes, g.length);
        } else {
            const NarrowGlyph n = narrowGlyph(uint8_t(b));
            const char line = n.acs != 0 ? caps_.acsMap[size_t(uint8_t(n.acs)) & 127] : 0;
            g.acs = line != 0 && !caps_.enterAcs.empty() && !caps_.exitAcs.empty();
            g.bytes[0] = g.acs ? line : n.ascii;
            g.length = 1;
        }
        g.blank = !g.acs && g.length == 1 && g.bytes[0] == ' ';
        usesAcs_ = usesAcs_ || g.acs;
    }
    for (int a = 0; a < 256; ++a) {
        const TerminalLook l = terminalLook(uint8_t(a), colors_);
        TermLook& t = attrLooks_[size_t(a)];
        t.fg = int8_t(l.fg), t.bg = int8_t(l.bg);
        t.flags = uint8_t((l.bold ? TermLook::boldFlag : 0) | (l.blink ? TermLook::blinkFlag : 0) |
                          (l.reverse ? TermLook::reverseFlag : 0));
        // With eight colours, text in its own background colour shows only the background.
        blankAttr_[size_t(a)] = l.hidden || (colors_ == 8 && l.fg == l.bg && !l.bold);
    }

    // One sequence per pen change is possible when every string involved is ESC [ ... m.
    std::string reset = caps_.attrsOff;
    eraseAll(reset, caps_.exitAcs);
    eraseAll(reset, "\x1b(B");
    mergeSgr_ = reset == "\x1b[m" || reset == "\x1b[0m";
    const std::pair<const std::string*, std::string*> attrs[] = {
        {&caps_.bold, &boldParam_}, {&caps_.blink, &blinkParam_}, {&caps_.reverse, &reverseParam_}};
    for (auto [cap, param] : attrs)
        if (!cap->empty() && !csiParams(*cap, *param)) mergeSgr_ = false;
    for (int c = 0; c < std::min(colors_, 16); ++c)
        if (!csiParams(caps_.foreground[size_t(c)], fgParam_[size_t(c)]) ||
            !csiParams(caps_.background[size_t(c)], bgParam_[size_t(c)]))
            mergeSgr_ = false;
}

void ScreenWriter::place(int originX, int originY, int cols, int rows, int hiddenRow) {
    originX_ = originX, originY_ = originY, cols_ = cols, rows_ = rows;
    hiddenRow_ = hiddenRow - 1;
    forget();
}

TermLook ScreenWriter::lookOf(Cell c) const {
    TermLook t = attrLooks_[c.attr];
    t.glyph = blankAttr_[c.attr] ? uint8_t(' ') : c.ch;
    // Every blank glyph is one look, so 0, 32 and 255 need not be redrawn over each other.
    // The attributes stay exact even so: a cursor on a blank shows its foreground.
    if (glyphs_[t.glyph].blank) t.glyph = ' ';
    return t;
}

size_t ScreenWriter::wireCost(const std::string& s) const {
    return s.size() + (caps_.lineFeedReturns ? size_t(std::count(s.begin(), s.end(), '\n')) : 0);
}

std::string ScreenWriter::cheapestMove(int row, int col, bool forPrint) const {
    if (cursorKnown_) {
        if (wrapPending_ && forPrint && row == curRow_ + 1 && col == 0) return "";
        if (!wrapPending_ && row == curRow_ && col == curCol_) return "";
    }
    std::string best = (row == 0 && col == 0 && !caps_.home.empty()) ? caps_.home : caps_.moveTo(row, col);
    if (!cursorKnown_) return best;
    auto consider = [&](std::string s) {
        if (wireCost(s) < wireCost(best)) best = std::move(s);
    };
    auto right = [&](int n) {
        std::string s = caps_.moveRight ? caps_.moveRight(n) : std::string();
        if (n == 1 && !caps_.moveRight1.empty() && (s.empty() || caps_.moveRight1.size() < s.size()))
            s = caps_.moveRight1;
        if (s.empty()) s = caps_.moveTo(row, col);
        return s;
    };
    // Within the row, from column `from` (a pending wrap allows only moves that clear it).
    auto alongRow = [&](int from, bool pending, const std::string& prefix) {
        const int d = col - from;
        if (caps_.moveToColumn) consider(prefix + caps_.moveToColumn(col));
        consider(prefix + caps_.carriageReturn + (col > 0 ? right(col) : ""));
        if (pending) return;
        if (d == 0) consider(prefix);
        if (d > 0) consider(prefix + right(d));
        if (d < 0 && -d <= 4 && !caps_.moveLeft1.empty()) {
            std::string s = prefix;
            for (int i = 0; i < -d; ++i) s += caps_.moveLeft1;
            consider(s);
        }
    };
    if (row == curRow_) {
        alongRow(curCol_, wrapPending_, "");
    } else if (row > curRow_ && row - curRow_ <= 3 && !caps_.lineFeed.empty()) {
        std::string down;
        for (int i = curRow_; i < row; ++i) down += caps_.lineFeed;
        if (caps_.lineFeedReturns) {
            consider(down + (col > 0 ? right(col) : ""));
        } else {
            consider(caps_.carriageReturn + down + (col > 0 ? right(col) : ""));
            if (!wrapPending_) alongRow(curCol_, false, down);
        }
    }
    return best;
}

void ScreenWriter::moveCursor(int row, int col, bool forPrint, std::string& out) {
    const std::string s = cheapestMove(row, col, forPrint);
    if (s.empty() && wrapPending_ && forPrint) return;  // the autowrap of the next glyph gets there
    out += s;
    curRow_ = row, curCol_ = col, wrapPending_ = false, cursorKnown_ = true;
}

bool ScreenWriter::penFits(const TermLook& want) const {
    return penKnown_ && pen_.bg == want.bg && pen_.fg == want.fg && pen_.flags == want.flags;
}

std::string ScreenWriter::penChange(const Pen from, bool fromKnown, const TermLook& want, Pen& result) const {
    const uint8_t flags = want.flags;
    if (mergeSgr_) {
        auto colorParam = [&](int8_t c, bool fg) -> std::string {
            if (c < 0) return fg ? "39" : "49";
            return fg ? fgParam_[size_t(c)] : bgParam_[size_t(c)];
        };
        auto flagParams = [&](uint8_t f, std::string& p) {
            const std::pair<uint8_t, const std::string*> all[] = {{TermLook::boldFlag, &boldParam_},
                                                                  {TermLook::blinkFlag, &blinkParam_},
                                                                  {TermLook::reverseFlag, &reverseParam_}};
            for (auto [bit, param] : all)
                if ((f & bit) && !param->empty()) p += (p.empty() ? "" : ";") + *param;
        };
        std::string resetParams = "0";
        flagParams(flags, resetParams);
        if (want.fg >= 0) resetParams += ";" + colorParam(want.fg, true);
        if (want.bg >= 0) resetParams += ";" + colorParam(want.bg, false);
        std::string best = resetParams == "0" ? "\x1b[m" : "\x1b[" + resetParams + "m";
        result = Pen{want.fg, want.bg, flags};
        if (fromKnown && (from.flags & ~flags) == 0) {
            std::string p;
            flagParams(uint8_t(flags & ~from.flags), p);
            if (want.fg != from.fg) p += (p.empty() ? "" : ";") + colorParam(want.fg, true);
            if (want.bg != from.bg) p += (p.empty() ? "" : ";") + colorParam(want.bg, false);
            const std::string inc = p.empty() ? std::string() : "\x1b[" + p + "m";
            if (inc.size() <= best.size()) best = inc;
        }
        return best;
    }
    // Strings as terminfo gives them, one after another.
    std::string s;
    Pen now = from;
    bool colorsKnown = fromKnown;
    if (!fromKnown || (from.flags & ~flags) != 0) {
        s += caps_.attrsOff;
        now = Pen{-1, -1, 0};
        colorsKnown = false;  // sgr0 need not reset colours
    }
    if ((flags & TermLook::boldFlag) && !(now.flags & TermLook::boldFlag)) s += caps_.bold;
    if ((flags & TermLook::blinkFlag) && !(now.flags & TermLook::blinkFlag)) s += caps_.blink;
    if ((flags & TermLook::reverseFlag) && !(now.flags & TermLook::reverseFlag)) s += caps_.reverse;
    now.flags = flags;
    if (want.fg >= 0 && (!colorsKnown || now.fg != want.fg)) s += caps_.foreground[size_t(want.fg)];
    if (want.bg >= 0 && (!colorsKnown || now.bg != want.bg)) s += caps_.background[size_t(want.bg)];
    result = Pen{want.fg, want.bg, flags};
    return s;
}

void ScreenWriter::setPen(const TermLook& want, std::string& out) {
    if (penFits(want)) return;
    const std::string s = penChange(pen_, penKnown_, want, pen_);
    // sgr0 of some terminals also selects the normal character set.
    if (!mergeSgr_ && usesAcs_ && !caps_.attrsOff.empty() && s.find(caps_.attrsOff) != std::string::npos) charset_ = -1;
    out += s;
    penKnown_ = true;
}

void ScreenWriter::setCharset(bool acs, std::string& out) {
    if (charset_ == int(acs)) return;
    out += acs ? caps_.enterAcs : caps_.exitAcs;
    charset_ = int(acs);
}

void ScreenWriter::putGlyph(const TermLook& look, std::string& out) {
    const Glyph& g = glyphs_[look.glyph];
    if (g.acs || charset_ != 0) setCharset(g.acs, out);
    setPen(look, out);
    out.append(g.bytes, g.length);
}

void ScreenWriter::putCell(size_t at, int row, int col, const TermLook& look, std::string& out) {
    if (row == rows_ - 1 && col == cols_ - 1 && caps_.autoMargins && !caps_.newlineGlitch) {
        putLastCell(at, row, col, look, out);
        return;
    }
    putGlyph(look, out);
    if (wrapPending_) curRow_ = row, wrapPending_ = false;
    if (col < cols_ - 1) {
        curCol_ = col + 1;
    } else if (caps_.autoMargins && caps_.newlineGlitch) {
        curCol_ = col, wrapPending_ = true;
    } else if (caps_.autoMargins) {
        // Wrapped at once, says terminfo; but many terminals that call themselves ansi wait
        // for the next glyph, as xterm does. Where the cursor is now is only sure after a move.
        cursorKnown_ = false;
    } else {
        curCol_ = col;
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
        cursorKnown_ = false;
    } else if (col > originX_ && (insertBlank || insertMode)) {
        moveCursor(row, col - 1, true, out);
        putGlyph(look, out);
        curCol_ = col;
        moveCursor(row, col - 1, false, out);
        if (insertBlank) {
            out += caps_.insertBlank;
            putGlyph(target_[at - 1], out);
        } else {
            out += caps_.enterInsert;
            putGlyph(target_[at - 1], out);
            out += caps_.exitInsert;
        }
        curCol_ = col;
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

void ScreenWriter::repaintFrom(const std::array<TermLook, cellCount>& target, std::string& out) {
    if (usesAcs_) out += caps_.enableAcs;
    charset_ = usesAcs_ ? -1 : 0;
    // Clearing in the commonest blank colour saves erasing those blanks one run at a time;
    // in a larger terminal the margin keeps the default colours.
    int8_t clearBg = -1;
    const int shownRows = screenHeight - (hiddenRow_ >= 0 ? 1 : 0);
    if (caps_.backColorErase && originX_ == 0 && originY_ == 0 && cols_ == screenWidth && rows_ == shownRows) {
        std::array<int, 16> count{};
        for (size_t i = 0; i < cellCount; ++i)
            if (int(i / screenWidth) != hiddenRow_ && eraseWorks(target[i]) && target[i].bg >= 0)
                ++count[size_t(target[i].bg)];
        const auto most = std::max_element(count.begin(), count.end());
        if (*most > 0) clearBg = int8_t(most - count.begin());
    }
    const TermLook blank{' ', -1, clearBg, 0};
    penKnown_ = false;
    setPen(blank, out);
    if (caps_.clearScreen.empty()) {
        shown_.fill(TermLook{' ', unknownColor, unknownColor, 0});
        cursorKnown_ = false;
    } else {
        out += caps_.clearScreen;
        shown_.fill(blank);
        cursorKnown_ = true, wrapPending_ = false, curRow_ = 0, curCol_ = 0;
    }
    known_ = true;
}

void ScreenWriter::message(std::string_view text, std::string& out) {
    if (!penKnown_ || pen_.fg != -1 || pen_.bg != -1 || pen_.flags != 0) {
        out += mergeSgr_ ? std::string("\x1b[m") : caps_.attrsOff;
        pen_ = Pen{-1, -1, 0};
        penKnown_ = true;
        if (!mergeSgr_ && usesAcs_) charset_ = -1;
    }
    if (usesAcs_ && charset_ != 0) setCharset(false, out);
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

// Only rows whose console cells changed need new looks; the rest already show theirs.
void ScreenWriter::findChangedRows(const CellBuffer& cells) {
    for (int r = 0; r < screenHeight; ++r) {
        const size_t from = size_t(r * screenWidth), to = from + screenWidth;
        if (known_ && std::equal(cells.begin() + long(from), cells.begin() + long(to), lastCells_.begin() + long(from)))
            continue;
        for (size_t i = from; i < to; ++i) target_[i] = lookOf(cells[i]);
        dirtyRow_[size_t(r)] = true;
    }
    lastCells_ = cells;
}

// From cell c of row r, a run of blanks the terminal can erase, when erasing is cheaper
// than printing; returns the column after what was erased, or c when nothing was.
int ScreenWriter::eraseBlankRun(int r, int c, std::string& out) {
    const size_t rowStart = size_t(r * screenWidth), i = rowStart + size_t(c);
    const TermLook& t = target_[i];
    int run = 1, lastNeeded = 0;
    for (; c + run < screenWidth && target_[i + size_t(run)] == t; ++run)
        if (!(shown_[i + size_t(run)] == t)) lastNeeded = run;
    const int n = lastNeeded + 1;
    bool moreAfter = false;
    for (int j = c + run; j < screenWidth && !moreAfter; ++j)
        moreAfter = !(shown_[rowStart + size_t(j)] == target_[rowStart + size_t(j)]);
    // EL reaches the terminal's right edge: only where that is the screen's, or the colour is the default.
    const bool elFits =
        c + run == screenWidth && !caps_.clearToEnd.empty() && (originX_ + screenWidth == cols_ || t.bg == -1);
    std::string erase;
    if (elFits && caps_.clearToEnd.size() < size_t(n)) {
        erase = caps_.clearToEnd;
    } else if (caps_.eraseChars && n > 1) {
        std::string ech = caps_.eraseChars(n);
        size_t cost = ech.size();
        if (moreAfter) cost += caps_.moveRight ? caps_.moveRight(n).size() : size_t(n) + 8;
        if (cost < size_t(n)) erase = std::move(ech);
    }
    if (erase.empty()) return c;
    moveCursor(terminalRow(r), originX_ + c, false, out);
    setPen(t, out);
    out += erase;
    const int upTo = erase == caps_.clearToEnd ? screenWidth : c + n;
    for (int j = c; j < upTo; ++j) shown_[rowStart + size_t(j)] = t;
    return upTo;
}

// A few unchanged cells between the cursor and cell c of row r may cost less to print
// again than to move over: then they are printed, and the cursor stands at c.
void ScreenWriter::rewriteShortGap(int r, int c, std::string& out) {
    const int ty = terminalRow(r), tx = originX_ + c, gapFrom = curCol_ - originX_;
    if (!cursorKnown_ || wrapPending_ || curRow_ != ty || gapFrom < 0 || gapFrom >= c || c - gapFrom > longestGap)
        return;
    std::string rewrite;
    const Pen savedPen = pen_;
    const bool savedKnown = penKnown_;
    const int savedCharset = charset_;
    for (int j = gapFrom; j < c; ++j) putGlyph(target_[size_t(r * screenWidth + j)], rewrite);
    if (wireCost(rewrite) < wireCost(cheapestMove(ty, tx, true))) {
        out += rewrite;
        curCol_ = tx;
    } else {
        pen_ = savedPen, penKnown_ = savedKnown, charset_ = savedCharset;
    }
}

void ScreenWriter::drawRow(int r, std::string& out) {
    const size_t rowStart = size_t(r * screenWidth);
    for (int c = 0; c < screenWidth;) {
        const size_t i = rowStart + size_t(c);
        if (shown_[i] == target_[i]) {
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
        moveCursor(terminalRow(r), originX_ + c, true, out);
        putCell(i, terminalRow(r), originX_ + c, target_[i], out);
        ++c;
    }
    // A cell left undrawn (a corner that would scroll) keeps its row for the next frame.
    dirtyRow_[size_t(r)] = !std::equal(shown_.begin() + long(rowStart), shown_.begin() + long(rowStart + screenWidth),
                                       target_.begin() + long(rowStart));
}

// No attribute and the normal character set, for whoever writes next (ncurses at the
// end, a signal handler).
void ScreenWriter::leavePenPlain(std::string& out) {
    if (charset_ == 1) setCharset(false, out);
    if (penKnown_ && pen_.flags != 0) {
        const std::string off = mergeSgr_ ? std::string("\x1b[m") : caps_.attrsOff;
        out += off;
        pen_ = Pen{-1, -1, 0};
        penKnown_ = mergeSgr_;
        if (!mergeSgr_ && usesAcs_) charset_ = -1;
    }
}

void ScreenWriter::frame(const CellBuffer& cells, bool cursorVisible, int cursorX, int cursorY, std::string& out) {
    // A cursor on the row left out cannot be shown where it is.
    if (cursorY - 1 == hiddenRow_) cursorVisible = false;
    findChangedRows(cells);
    if (!known_) {
        repaintFrom(target_, out);
        dirtyRow_.fill(true);
    }
    if (!cursorVisible && cursorShown_ != 0 && !caps_.hideCursor.empty()) {
        out += caps_.hideCursor;
        cursorShown_ = 0;
    }
    if (hiddenRow_ >= 0) dirtyRow_[size_t(hiddenRow_)] = false;
    for (int r = 0; r < screenHeight; ++r)
        if (dirtyRow_[size_t(r)]) drawRow(r, out);
    leavePenPlain(out);
    if (cursorVisible) {
        moveCursor(terminalRow(cursorY - 1), originX_ + cursorX - 1, false, out);
        if (cursorShown_ != 1 && !caps_.showCursor.empty()) {
            out += caps_.showCursor;
            cursorShown_ = 1;
        }
    }
}

}  // namespace doduv
