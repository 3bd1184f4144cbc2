// The output side of the terminal: turns the console's cells into the fewest bytes that
// bring the terminal from its last frame to this one (merged SGR, shortest cursor moves,
// erase for blank runs). Pure: the terminal's strings come in a TerminalCaps, bytes go out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace doduv {

// What the writer needs to know of the terminal, with padding already resolved.
// Coordinates are 0-based terminal rows and columns. An empty string or function: not there.
struct TerminalCaps {
    std::function<std::string(int row, int col)> moveTo;  // cup: required
    std::function<std::string(int col)> moveToColumn;     // hpa
    std::function<std::string(int n)> moveRight;          // cuf
    std::function<std::string(int n)> eraseChars;         // ech
    std::string home, moveRight1, moveLeft1, carriageReturn = "\r", lineFeed = "\n";
    bool lineFeedReturns = false;  // the tty turns LF into CR LF (ONLCR): two bytes, column 1
    std::string clearScreen, clearToEnd;
    bool backColorErase = false, autoMargins = false, newlineGlitch = false;
    std::string autoMarginsOff, autoMarginsOn;
    std::string insertBlank, enterInsert, exitInsert;  // ich1 (or ich 1), smir, rmir
    std::string hideCursor, showCursor, bell = "\a";
    std::string enableAcs, enterAcs, exitAcs;
    std::array<char, 128> acsMap{};  // VT100 line-drawing letter -> the terminal's byte, 0 when missing
    std::string attrsOff, bold, blink, reverse;
    std::array<std::string, 16> foreground, background;  // by ANSI colour number; empty without colours
};

// One cell as the terminal shows it: the glyph code (a CP437 byte) and the pen.
struct TermLook {
    static constexpr uint8_t boldFlag = 1, blinkFlag = 2, reverseFlag = 4;
    uint8_t glyph = ' ';
    int8_t fg = -1, bg = -1;  // ANSI colour numbers, -1 the terminal's default
    uint8_t flags = 0;
    bool operator==(const TermLook&) const = default;
};

class ScreenWriter {
   public:
    // colors: 16, 8 or 0, as for terminalLook; utf8: glyphs as UTF-8, else line-drawing set and ASCII.
    ScreenWriter(TerminalCaps caps, bool utf8, int colors);

    // Where the 80x25 screen sits in a terminal of cols x rows, with hiddenRow (1-25) left
    // out and the rows below it one higher, or 0 for none; the next frame repaints all.
    void place(int originX, int originY, int cols, int rows, int hiddenRow = 0);
    // The terminal shows something unknown (another writer drew on it): repaint all next time.
    void forget() { known_ = false, cursorShown_ = -1; }
    // Someone else hid the hardware cursor (ncurses' curs_set).
    void noteCursorHidden() { cursorShown_ = 0; }

    // Appends the bytes that show cells, and the hardware cursor at (cursorX, cursorY)
    // (1-based console position) when cursorVisible. Between frames the terminal is left
    // with no attribute and the normal character set on, so anything else may write to it.
    void frame(const CellBuffer& cells, bool cursorVisible, int cursorX, int cursorY, std::string& out);

    // One line of plain text in the top row of an otherwise cleared terminal, cut to its
    // width; the next frame repaints all.
    void message(std::string_view text, std::string& out);

    TermLook lookOf(Cell c) const;
    const std::string& bell() const { return caps_.bell; }
    bool cursorShown() const { return cursorShown_ == 1; }

   private:
    struct Glyph {
        char bytes[4];
        uint8_t length;
        bool acs, blank;
    };
    struct Pen {
        int8_t fg = -1, bg = -1;
        uint8_t flags = 0;
    };

    void findChangedRows(const CellBuffer& cells);
    void repaintFrom(const std::array<TermLook, screenWidth * screenHeight>& target, std::string& out);
    void drawRow(int r, std::string& out);
    int eraseBlankRun(int r, int c, std::string& out);
    void rewriteShortGap(int r, int c, std::string& out);
    void leavePenPlain(std::string& out);
    void moveCursor(int row, int col, bool forPrint, std::string& out);
    std::string cheapestMove(int row, int col, bool forPrint) const;
    size_t wireCost(const std::string& s) const;
    void setPen(const TermLook& want, std::string& out);
    std::string penChange(Pen from, bool fromKnown, const TermLook& want, Pen& result) const;
    bool penFits(const TermLook& want) const;
    void putGlyph(const TermLook& look, std::string& out);
    int terminalRow(int r) const { return originY_ + r - (hiddenRow_ >= 0 && r > hiddenRow_ ? 1 : 0); }
    void putCell(size_t at, int row, int col, const TermLook& look, std::string& out);
    void putLastCell(size_t at, int row, int col, const TermLook& look, std::string& out);
    void setCharset(bool acs, std::string& out);
    bool eraseWorks(const TermLook& look) const;

    TerminalCaps caps_;
    int colors_;
    bool usesAcs_ = false;   // some glyph comes from the line-drawing set
    bool mergeSgr_ = false;  // every SGR string is ESC [ params m, so one change is one sequence
    std::string boldParam_, blinkParam_, reverseParam_;
    std::array<std::string, 16> fgParam_, bgParam_;
    std::array<Glyph, 256> glyphs_{};
    std::array<TermLook, 256> attrLooks_{};  // pen by attribute byte
    std::array<bool, 256> blankAttr_{};      // attributes under which no glyph shows

    int originX_ = 0, originY_ = 0, cols_ = screenWidth, rows_ = screenHeight;
    int hiddenRow_ = -1;  // 0-based console row left out, -1 for none
    bool known_ = false;  // shown_, pen, charset and cursor state match the terminal
    std::array<TermLook, screenWidth * screenHeight> shown_{}, target_{};
    CellBuffer lastCells_{};
    std::array<bool, screenHeight> dirtyRow_{};
    Pen pen_;
    bool penKnown_ = false;
    int charset_ = -1;  // 0 normal, 1 line drawing, -1 unknown
    int cursorShown_ = -1;
    bool cursorKnown_ = false, wrapPending_ = false;
    int curRow_ = 0, curCol_ = 0;  // terminal coordinates
};

}  // namespace doduv
