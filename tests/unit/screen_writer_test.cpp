// The screen writer against a terminal model: every frame it sends must leave the model
// showing the console's cells, on full, 8-colour, monochrome and line-drawing terminals,
// and a highlight-bar move must cost no more than a plain two-row repaint.
#include "terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/harness.h"
#include "support/terminal_model.h"
#include "terminal/glyphs.h"
#include "terminal/screen_writer_moves.h"
#include "terminal/terminal_entry.h"

namespace doduv::test {
namespace {

std::string csi(int n, const char* final) { return "\x1b[" + std::to_string(n) + final; }

TerminalCaps xtermCaps(int colors) {
    TerminalCaps c;
    c.moveTo = [](int r, int col) { return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H"; };
    c.moveToColumn = [](int col) { return csi(col + 1, "G"); };
    c.moveRight = [](int n) { return csi(n, "C"); };
    c.moveLeft = [](int n) { return csi(n, "D"); };
    c.eraseChars = [](int n) { return csi(n, "X"); };
    c.home = "\x1b[H", c.moveRight1 = "\x1b[C", c.moveLeft1 = "\b";
    c.moveUp1 = "\x1b[A", c.reverseIndex = "\x1bM";
    c.clearScreen = "\x1b[H\x1b[2J", c.clearToEnd = "\x1b[K";
    c.backColorErase = c.autoMargins = c.newlineGlitch = true;
    c.autoMarginsOff = "\x1b[?7l", c.autoMarginsOn = "\x1b[?7h";
    c.hideCursor = "\x1b[?25l", c.showCursor = "\x1b[?12l\x1b[?25h";
    c.enterAcs = "\x1b(0", c.exitAcs = "\x1b(B";
    for (char a : std::string("`afgjklmnopqrstuvwxyz{|}~")) c.acsMap[size_t(a)] = a;
    c.attrsOff = "\x1b(B\x1b[m", c.bold = "\x1b[1m", c.blink = "\x1b[5m", c.reverse = "\x1b[7m";
    for (int n = 0; n < colors; ++n) {
        c.foreground[size_t(n)] = n < 8 ? csi(30 + n, "m") : csi(90 + n - 8, "m");
        c.background[size_t(n)] = n < 8 ? csi(40 + n, "m") : csi(100 + n - 8, "m");
    }
    return c;
}

// GNU screen: eight colours, no back-colour erase, no ECH, the line-drawing set through SO/SI,
// the reverse index as its cursor up.
TerminalCaps screenCaps() {
    TerminalCaps c = xtermCaps(8);
    c.moveUp1 = "\x1bM";
    c.backColorErase = false;
    c.eraseChars = nullptr;
    c.enableAcs = "\x1b(B\x1b)0", c.enterAcs = "\x0e", c.exitAcs = "\x0f";
    c.attrsOff = "\x1b[m\x0f";
    return c;
}

// A VT100: no colours, no hidden cursor, no ECH or column address, no CUB with a count.
TerminalCaps vt100Caps() {
    TerminalCaps c = screenCaps();
    for (auto& s : c.foreground) s.clear();
    for (auto& s : c.background) s.clear();
    c.moveToColumn = nullptr, c.moveLeft = nullptr;
    c.hideCursor.clear(), c.showCursor.clear();
    return c;
}

// A terminal whose sgr0 is not a plain ESC [ m: pen changes go out string by string.
TerminalCaps unmergedCaps() {
    TerminalCaps c = xtermCaps(16);
    c.attrsOff = "\x1b[m\x1b[m";
    return c;
}

// ANSI.SYS and its kin (TERM=ansi): writing the last column wraps at once, so the last
// cell of the screen scrolls it; no auto-margin switch, but ICH to push a glyph there; no
// reverse index.
TerminalCaps ansiCaps() {
    TerminalCaps c = xtermCaps(8);
    c.reverseIndex.clear();
    c.newlineGlitch = c.backColorErase = false;
    c.autoMarginsOff.clear(), c.autoMarginsOn.clear();
    c.insertBlank = "\x1b[1@";
    return c;
}

// The same with insert mode instead of ICH.
TerminalCaps insertModeCaps() {
    TerminalCaps c = ansiCaps();
    c.insertBlank.clear();
    c.enterInsert = "\x1b[4h", c.exitInsert = "\x1b[4l";
    return c;
}

// TERM=pcansi: wraps at once and has no way at all to reach the last cell, nor ECH or HPA.
TerminalCaps pcansiCaps() {
    TerminalCaps c = ansiCaps();
    c.insertBlank.clear();
    c.eraseChars = nullptr, c.moveToColumn = nullptr, c.moveRight = nullptr;
    return c;
}

struct Variant {
    const char* name;
    TerminalCaps caps;
    bool utf8;
    int colors;
    int cols, rows;  // terminal size; the screen sits centred
    bool lastCellUnreachable = false;
    int hiddenRow = 0;        // the console row a 24-row terminal leaves out
    bool defersWrap = false;  // a terminal that waits to wrap whatever its terminfo says
    int originX() const { return (cols - screenWidth) / 2; }
    int originY() const { return hiddenRow ? 0 : (rows - screenHeight) / 2; }
    // The terminal row that shows console row y (0-based), or -1.
    int rowOf(int y) const {
        if (hiddenRow && y == hiddenRow - 1) return -1;
        return originY() + y - (hiddenRow && y > hiddenRow - 1 ? 1 : 0);
    }
};

std::vector<Variant> variants() {
    return {
        {"xterm-256color", xtermCaps(16), true, 16, 80, 25},
        {"xterm, LANG=C", xtermCaps(8), false, 8, 80, 25},
        {"screen", screenCaps(), true, 8, 80, 25},
        {"vt100, LANG=C", vt100Caps(), false, 0, 80, 25},
        {"unmerged SGR", unmergedCaps(), true, 16, 80, 25},
        {"larger terminal", xtermCaps(16), true, 16, 100, 31},
        {"ansi, wraps at once", ansiCaps(), true, 8, 80, 25},
        {"wraps at once, insert mode", insertModeCaps(), true, 8, 80, 25},
        {"pcansi, last cell unreachable", pcansiCaps(), true, 8, 80, 25, true},
        {"wraps at once, taller terminal", pcansiCaps(), true, 8, 80, 26},
        {"xterm, 24 rows", xtermCaps(16), true, 16, 80, 24, false, 24},
        {"ansi, 24 rows", ansiCaps(), true, 8, 80, 24, false, 24},
        {"screen, 24 rows, wider", screenCaps(), true, 8, 90, 24, false, 24},
        {"ansi on a terminal that waits to wrap", ansiCaps(), true, 8, 80, 26, false, 0, true},
        {"ansi on a terminal that waits to wrap, 24 rows", ansiCaps(), true, 8, 80, 24, false, 24, true},
    };
}

TerminalModel modelFor(const Variant& v) {
    return TerminalModel(v.cols, v.rows, v.caps.backColorErase, v.caps.newlineGlitch || v.defersWrap);
}

// What a user must see for one console cell: glyph, and the colours that show.
void expectShows(const ScreenWriter& w, const Variant& v, const TerminalModel& m, const CellBuffer& cells,
                 const std::string& when) {
    const int ox = v.originX();
    int wrong = 0;
    for (int y = 0; y < screenHeight && wrong < 5; ++y)
        for (int x = 0; x < screenWidth && wrong < 5 && v.rowOf(y) >= 0; ++x) {
            if (v.lastCellUnreachable && v.rowOf(y) == v.rows - 1 && ox + x == v.cols - 1) continue;
            const TermLook want = w.lookOf(cells[size_t(y * screenWidth + x)]);
            const ModelCell& got = m.at(v.rowOf(y), ox + x);
            char32_t glyph = cp437ToUnicode[want.glyph];
            if (!v.utf8) {
                const NarrowGlyph n = narrowGlyph(want.glyph);
                glyph = n.acs != 0 && v.caps.acsMap[size_t(n.acs)] != 0 ? decLineDrawing(n.acs) : char32_t(n.ascii);
            }
            const bool same = got.ch == glyph && got.bg == want.bg && got.fg == want.fg &&
                              got.reverse == bool(want.flags & TermLook::reverseFlag) &&
                              got.bold == bool(want.flags & TermLook::boldFlag) &&
                              got.blink == bool(want.flags & TermLook::blinkFlag);
            if (!same) {
                ++wrong;
                ADD_FAILURE() << v.name << ", " << when << ": cell (" << x + 1 << "," << y + 1 << ") shows U+"
                              << std::hex << uint32_t(got.ch) << " fg " << std::dec << got.fg << " bg " << got.bg
                              << ", wanted U+" << std::hex << uint32_t(glyph) << " fg " << std::dec << int(want.fg)
                              << " bg " << int(want.bg);
            }
        }
    EXPECT_EQ(m.scrolls, 0) << v.name << ", " << when;
    EXPECT_EQ(m.unknown, 0) << v.name << ", " << when;
    EXPECT_TRUE(m.attributesOff()) << v.name << ", " << when << ": attributes left on between frames";
    EXPECT_FALSE(m.lineDrawingOn()) << v.name << ", " << when << ": line-drawing set left on";
}

// The screens a user sees on a short run in an empty directory: the notice of the new
// settings file, the title and menu, the bar moving, the quit prompt, the cleared end.
std::vector<CellBuffer> programFrames() {
    TempDir dir;
    TestProgram t(" " + key::down + key::down + key::up + key::escape + "N");
    std::vector<CellBuffer> frames;
    t.terminal.beforeKey = [&](const Console& con) {
        if (frames.empty() || frames.back() != con.screenCells) frames.push_back(con.screenCells);
    };
    std::string message;
    EXPECT_EQ(runProgram(t.program, t.file, message), 0);
    frames.push_back(t.console().screenCells);
    return frames;
}

// From the title screen with the bar on "VX Defaults" on.
std::vector<CellBuffer> menuFrames() {
    std::vector<CellBuffer> frames = programFrames();
    frames.erase(frames.begin());
    return frames;
}

// Random rectangles of random glyphs and colours over the last frame: edge columns, runs of
// blanks, blink and the corners included.
std::vector<CellBuffer> randomFrames(CellBuffer start, int count) {
    std::mt19937 rng(1234);
    std::vector<CellBuffer> frames;
    for (int f = 0; f < count; ++f) {
        const int x0 = int(rng() % 80), y0 = int(rng() % 25);
        const int w = 1 + int(rng() % uint32_t(80 - x0)), h = 1 + int(rng() % uint32_t(25 - y0));
        const uint8_t attr = uint8_t(rng());
        const bool blanks = rng() % 3 == 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                Cell& c = start[size_t(y * 80 + x)];
                c.ch = blanks ? uint8_t(' ') : uint8_t(rng());
                c.attr = rng() % 4 == 0 ? uint8_t(rng()) : attr;
            }
        frames.push_back(start);
    }
    return frames;
}

TEST(ScreenWriter, EveryFrameShowsTheConsoleOnEachKindOfTerminal) {
    std::vector<CellBuffer> frames = programFrames();
    ASSERT_EQ(frames.size(), 7u);
    const std::vector<CellBuffer> more = randomFrames(frames.back(), 60);
    frames.insert(frames.end(), more.begin(), more.end());
    for (const Variant& v : variants()) {
        ScreenWriter w(v.caps, v.utf8, v.colors);
        w.place(v.originX(), v.originY(), v.cols, v.rows, v.hiddenRow);
        TerminalModel m = modelFor(v);
        for (size_t f = 0; f < frames.size(); ++f) {
            std::string out;
            w.frame(frames[f], false, 1, 1, out);
            m.feed(out);
            expectShows(w, v, m, frames[f], "frame " + std::to_string(f));
            if (HasFailure()) return;
        }
    }
}

// The colour strings an entry leaves to be made as they are first used give every frame the
// bytes they give made all at once.
TEST(ScreenWriter, ColoursMadeWhenFirstUsedGiveTheSameBytes) {
    std::vector<CellBuffer> frames = programFrames();
    const std::vector<CellBuffer> more = randomFrames(frames.back(), 60);
    frames.insert(frames.end(), more.begin(), more.end());
    for (const auto& [term, colors] : {std::pair{"xterm-256color", 16}, std::pair{"screen", 8}}) {
        const std::optional<TerminalEntry> entry = terminalEntryFor(term);
        ASSERT_TRUE(entry && entry->session.colors == colors) << term << " has not " << colors << " colours";
        const TerminalCaps& lazy = entry->writer;
        ASSERT_TRUE(lazy.makeColor && lazy.foreground[1].empty()) << term << " leaves no colour to be made";
        TerminalCaps eager = lazy;
        for (int n = 0; n < colors; ++n)
            eager.foreground[size_t(n)] = lazy.makeColor(n, true),
            eager.background[size_t(n)] = lazy.makeColor(n, false);
        eager.makeColor = nullptr;
        ScreenWriter a(lazy, true, colors), b(eager, true, colors);
        a.place(0, 0, 80, 25), b.place(0, 0, 80, 25);
        for (size_t f = 0; f < frames.size(); ++f) {
            std::string fromLazy, fromEager;
            a.frame(frames[f], false, 1, 1, fromLazy);
            b.frame(frames[f], false, 1, 1, fromEager);
            ASSERT_EQ(fromLazy, fromEager) << term << ", frame " << f;
        }
    }
}

TEST(ScreenWriter, ForgettingRepaintsOverWhateverTheTerminalShows) {
    const std::vector<CellBuffer> frames = menuFrames();
    const Variant v = variants()[0];
    ScreenWriter w(v.caps, v.utf8, v.colors);
    w.place(0, 0, 80, 25);
    TerminalModel m(80, 25, true);
    std::string out;
    w.frame(frames[0], false, 1, 1, out);
    m.feed(out);
    m.feed("\x1b[H\x1b[2Jdoduv needs an 80x25 terminal\x1b[31m");  // someone else wrote
    w.forget();
    out.clear();
    w.frame(frames[0], false, 1, 1, out);
    m.feed(out);
    expectShows(w, v, m, frames[0], "after forget");
}

// Title row "VX Configuration Program v1.05" centred from column 25 in white on blue, the
// shade of rows 2-24 light grey on blue; a larger terminal shows it all shifted by the margin.
TEST(ScreenWriter, TitleScreenLandsAtItsPositionsInItsColours) {
    const CellBuffer first = menuFrames()[0];
    for (const Variant& v : {variants()[0], variants()[5]}) {
        ScreenWriter w(v.caps, v.utf8, v.colors);
        const int ox = (v.cols - 80) / 2, oy = (v.rows - 25) / 2;
        w.place(ox, oy, v.cols, v.rows);
        TerminalModel m(v.cols, v.rows, true);
        std::string out;
        w.frame(first, false, 1, 1, out);
        m.feed(out);
        EXPECT_EQ(m.text(oy, ox + 24, 30), "VX Configuration Program v1.05") << v.name;
        EXPECT_EQ(m.at(oy, ox + 24).fg, 15) << v.name;  // white is bright white, ANSI 15
        EXPECT_EQ(m.at(oy, ox + 24).bg, 4) << v.name;   // PC blue is ANSI 4
        EXPECT_EQ(m.text(oy + 1, ox, 3), "\u2592\u2592\u2592") << v.name;
        EXPECT_EQ(m.at(oy + 1, ox).fg, 7) << v.name;
        EXPECT_EQ(m.text(oy + 24, ox + 31, 17), "Press F1 For Help") << v.name;
        if (ox > 0) {
            EXPECT_EQ(m.at(oy, ox - 1).bg, -1) << "the margin keeps the default colours";
            EXPECT_EQ(m.at(oy + 24, ox + 80).bg, -1) << "the margin keeps the default colours";
        }
    }
}

// Down on the main menu changes columns 27-53 of rows 10 and 12. A plain repaint of both is
// two times (cursor address 8 + one SGR of at most 8 + 27 glyphs) = 86 bytes.
TEST(ScreenWriter, BarMoveCostsNoMoreThanAPlainRepaintOfTwoRows) {
    const std::vector<CellBuffer> frames = menuFrames();
    ScreenWriter w(xtermCaps(16), true, 16);
    w.place(0, 0, 80, 25);
    TerminalModel m(80, 25, true);
    std::string out;
    w.frame(frames[0], false, 1, 1, out);
    m.feed(out);
    out.clear();
    w.frame(frames[1], false, 1, 1, out);
    m.feed(out);
    EXPECT_LE(out.size(), 86u) << out;
    size_t sgr = 0;
    for (size_t at = 0; (at = out.find("\x1b[", at)) != std::string::npos; ++at) {
        const size_t end = out.find_first_not_of("0123456789;", at + 2);
        sgr += end != std::string::npos && out[end] == 'm';
    }
    EXPECT_LE(sgr, 2u) << "one merged colour change per row: " << out;
    for (int x = 27; x <= 53; ++x) {
        EXPECT_EQ(m.at(9, x - 1).bg, 5) << "row 10 back to magenta at column " << x;
        EXPECT_EQ(m.at(11, x - 1).bg, 7) << "bar, light grey, on row 12 at column " << x;
    }
    EXPECT_EQ(m.text(11, 35, 9), "VX Colors");
    EXPECT_EQ(m.at(11, 35).fg, 0);
}

// From one cell to another by the shortest of xterm's strings, the address where nothing
// relative is shorter; a move left by a count once that beats the column address; up a
// row by the reverse index, or cuu1 on a terminal without one.
TEST(ScreenWriter, CursorTakesTheShortestMoveTheTerminalOffers) {
    const TerminalCaps xterm = xtermCaps(16), ansi = ansiCaps();
    struct Case {
        TerminalCursor from;
        int row, col;
        bool forPrint;
        const char* bytes;
        const TerminalCaps* caps = nullptr;  // xterm's unless named
    } cases[] = {
        {{4, 60, true, false}, 4, 51, false, "\x1b[9D"},    // not ESC[52G
        {{4, 60, true, false}, 4, 57, false, "\b\b\b"},     // shorter than ESC[3D
        {{4, 60, true, false}, 5, 51, false, "\n\x1b[9D"},  // a row down, then left
        {{4, 10, true, false}, 4, 11, false, "\x1b[C"},     // cuf1 rather than ESC[1C
        {{4, 10, true, false}, 4, 30, false, "\x1b[31G"},   // of two of one length, the column address
        {{4, 10, true, false}, 6, 0, false, "\r\n\n"},
        {{4, 60, true, false}, 20, 5, false, "\x1b[21;6H"},
        {{0, 5, true, false}, 0, 0, false, "\r"},
        {{4, 60, false, false}, 4, 51, false, "\x1b[5;52H"},  // from nowhere known, the address
        {{0, 5, false, false}, 0, 0, false, "\x1b[H"},
        // A glyph waits to wrap: the next one printed lands on the next row by itself, and
        // any other move must clear the wrap, which a relative move does not do everywhere.
        {{4, 79, true, true}, 5, 0, true, ""},
        {{4, 79, true, true}, 4, 70, false, "\x1b[71G"},
        {{4, 60, true, false}, 3, 60, false, "\x1bM"},
        {{4, 60, true, false}, 3, 51, false, "\x1bM\x1b[9D"},
        {{4, 60, true, false}, 2, 60, false, "\x1bM\x1bM"},
        {{1, 5, true, false}, 0, 5, false, "\x1bM"},  // from the second row, so no scroll
        {{4, 60, true, false}, 3, 60, false, "\x1b[A", &ansi},
        {{4, 60, true, false}, 0, 60, false, "\x1b[1;61H"},
        // Wrapping pending, up a row takes the carriage return first, or the address.
        {{4, 79, true, true}, 3, 0, false, "\r\x1bM"},
        {{4, 79, true, true}, 3, 79, false, "\x1b[4;80H"},
    };
    for (const Case& c : cases) {
        const TerminalCaps& caps = c.caps != nullptr ? *c.caps : xterm;
        CursorMoves moves(caps);
        moves.cursor = c.from;
        const size_t cost = moves.cost(c.row, c.col, c.forPrint);
        std::string out;
        moves.moveTo(c.row, c.col, c.forPrint, out);
        EXPECT_EQ(out, c.bytes) << c.from.row << "," << c.from.col << " to " << c.row << "," << c.col;
        EXPECT_EQ(cost, out.size()) << c.from.row << "," << c.from.col << " to " << c.row << "," << c.col;
    }
}

// The hardware cursor sits on the console cursor when visible, and is hidden otherwise.
// On a 24-row terminal rows below 24 show one higher, and a cursor on row 24 cannot show.
TEST(ScreenWriter, HardwareCursorFollowsTheConsoleCursor) {
    const CellBuffer first = menuFrames()[0];
    struct Case {
        int cols, rows, hiddenRow;
        bool visible;
        int x, y;
        int row;  // the terminal row it shows on, 1-based; 0 for hidden
    } cases[] = {{80, 25, 0, true, 34, 13, 13}, {80, 25, 0, true, 80, 25, 25},  {90, 27, 0, true, 1, 1, 2},
                 {80, 25, 0, false, 5, 5, 0},   {80, 24, 24, true, 34, 13, 13}, {80, 24, 24, true, 5, 25, 24},
                 {80, 24, 24, true, 5, 24, 0}};
    for (const Case& c : cases) {
        const int ox = (c.cols - 80) / 2, oy = c.hiddenRow ? 0 : (c.rows - 25) / 2;
        ScreenWriter w(xtermCaps(16), true, 16);
        w.place(ox, oy, c.cols, c.rows, c.hiddenRow);
        TerminalModel m(c.cols, c.rows, true);
        std::string out;
        w.frame(first, !c.visible, c.x, c.y, out);  // the opposite first, so the change must be sent
        w.frame(first, c.visible, c.x, c.y, out);
        m.feed(out);
        EXPECT_EQ(m.cursorVisible(), c.row > 0) << c.x << "," << c.y;
        if (c.row > 0) {
            EXPECT_EQ(m.cursorRow(), c.row - 1) << c.x << "," << c.y;
            EXPECT_EQ(m.cursorCol(), ox + c.x - 1) << c.x << "," << c.y;
        }
    }
}

// Every frame ends with the terminal's cursor on the focus, hidden unless asked for (where
// the terminal can hide it), and on the console's own cursor while that is shown; the same
// frame again, focus and all, sends nothing (but where the last cell cannot be drawn, which
// every frame tries again). A focus on the row a 24-row terminal leaves out leaves the
// cursor where it is.
TEST(ScreenWriter, EveryFrameEndsWithTheCursorOnTheFocus) {
    std::vector<CellBuffer> frames = programFrames();
    const std::vector<CellBuffer> more = randomFrames(frames.back(), 30);
    frames.insert(frames.end(), more.begin(), more.end());
    std::mt19937 rng(77);
    for (const Variant& v : variants())
        for (const bool showAtFocus : {false, true}) {
            ScreenWriter w(v.caps, v.utf8, v.colors);
            w.place(v.originX(), v.originY(), v.cols, v.rows, v.hiddenRow);
            w.showAtFocus(showAtFocus);
            TerminalModel m = modelFor(v);
            for (size_t f = 0; f < frames.size(); ++f) {
                const bool field = f % 5 == 4;  // the console's cursor shown, as the line field's
                const FrameCursor c{field, int(1 + rng() % 80), int(1 + rng() % 25), int(1 + rng() % 80),
                                    int(1 + rng() % 25)};
                const std::string what = std::string(v.name) + (showAtFocus ? ", shown" : "") + ", frame " +
                                         std::to_string(f) + ", " + (field ? "cursor " : "focus ") +
                                         std::to_string(field ? c.x : c.focusX) + "," +
                                         std::to_string(field ? c.y : c.focusY);
                std::string out;
                w.frame(frames[f], c, out);
                m.feed(out);
                const int x = field ? c.x : c.focusX, row = v.rowOf((field ? c.y : c.focusY) - 1);
                if (row >= 0) {
                    EXPECT_EQ(m.cursorRow(), row) << what;
                    EXPECT_EQ(m.cursorCol(), v.originX() + x - 1) << what;
                    EXPECT_EQ(m.cursorVisible(), field || showAtFocus || v.caps.hideCursor.empty()) << what;
                }
                out.clear();
                w.frame(frames[f], c, out);
                EXPECT_TRUE(out.empty() || v.lastCellUnreachable) << what << ": the same frame again sent " << out;
            }
        }
}

// Degraded terminals: eight colours show bright as bold; without colours bright is bold, a
// light grey background reverse and black on black nothing; LANG=C draws box and shade with
// the line-drawing set and the rest in ASCII.
TEST(ScreenWriter, DegradedTerminalsShowWhatTheirAdapterWould) {
    CellBuffer cells;
    cells.fill(Cell{' ', 0x07});
    cells[0] = Cell{'A', 0x1F};  // white on blue
    cells[1] = Cell{'B', 0x00};  // black on black
    cells[2] = Cell{177, 0x07};  // shade
    cells[3] = Cell{205, 0x07};  // double horizontal line
    cells[4] = Cell{16, 0x07};   // right-pointing triangle
    cells[5] = Cell{130, 0x07};  // e acute
    cells[6] = Cell{'C', 0x70};  // black on light grey: a highlight bar
    struct Case {
        Variant v;
        int fgA, bgA;
        bool boldA, reverseA;
        char32_t b, shade, line, triangle, eAcute;
    } cases[] = {
        {variants()[2], 7, 4, true, false, U' ', U'▒', U'═', U'►', U'é'},
        {variants()[3], -1, -1, true, false, U' ', U'▒', U'─', U'>', U'e'},
        {variants()[1], 7, 4, true, false, U' ', U'▒', U'─', U'>', U'e'},
    };
    for (const Case& c : cases) {
        ScreenWriter w(c.v.caps, c.v.utf8, c.v.colors);
        w.place(0, 0, 80, 25);
        TerminalModel m(80, 25, c.v.caps.backColorErase);
        std::string out;
        w.frame(cells, false, 1, 1, out);
        m.feed(out);
        EXPECT_EQ(m.at(0, 0).ch, U'A') << c.v.name;
        EXPECT_EQ(m.at(0, 0).fg, c.fgA) << c.v.name;
        EXPECT_EQ(m.at(0, 0).bg, c.bgA) << c.v.name;
        EXPECT_EQ(m.at(0, 0).bold, c.boldA) << c.v.name;
        EXPECT_EQ(m.at(0, 0).reverse, c.reverseA) << c.v.name;
        EXPECT_EQ(m.at(0, 6).reverse, c.v.colors == 0) << c.v.name;
        EXPECT_EQ(m.at(0, 1).ch, c.b) << c.v.name;
        EXPECT_EQ(m.at(0, 2).ch, c.shade) << c.v.name;
        EXPECT_EQ(m.at(0, 3).ch, c.line) << c.v.name;
        EXPECT_EQ(m.at(0, 4).ch, c.triangle) << c.v.name;
        EXPECT_EQ(m.at(0, 5).ch, c.eAcute) << c.v.name;
        if (!c.v.utf8) {
            for (char ch : out) EXPECT_LT(uint8_t(ch), 0x80) << c.v.name << ": only ASCII without UTF-8";
        }
    }
}

// The one line a terminal too small for the screen shows: in the top row, the rest of
// that row and every other one cleared in the default colours, the pen left plain, and
// the next frame all back, whatever the message covered.
TEST(ScreenWriter, MessageClearsTheTerminalAndTheNextFrameRepaintsAll) {
    const std::vector<CellBuffer> frames = menuFrames();
    for (const Variant& v : {variants()[0], variants()[3], variants()[6]}) {
        ScreenWriter w(v.caps, v.utf8, v.colors);
        w.place(0, 0, v.cols, v.rows);
        TerminalModel m = modelFor(v);
        std::string out;
        w.frame(frames[0], false, 1, 1, out);
        m.feed(out);
        out.clear();
        w.message("Needs 80x24. Q quits.", out);
        m.feed(out);
        EXPECT_EQ(m.text(0, 0, 21), "Needs 80x24. Q quits.") << v.name;
        for (int row = 0; row < v.rows; ++row)
            for (int col = row == 0 ? 21 : 0; col < v.cols; ++col) {
                const ModelCell& c = m.at(row, col);
                ASSERT_TRUE(c.ch == U' ' && c.bg == -1 && c.fg == -1 && !c.reverse)
                    << v.name << ": (" << col + 1 << "," << row + 1 << ") not cleared";
            }
        EXPECT_TRUE(m.attributesOff()) << v.name;
        EXPECT_FALSE(m.lineDrawingOn()) << v.name;
        out.clear();
        w.frame(frames[0], false, 1, 1, out);
        m.feed(out);
        expectShows(w, v, m, frames[0], "after the message");
    }
}

}  // namespace
}  // namespace doduv::test
