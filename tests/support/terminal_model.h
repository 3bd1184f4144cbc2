// A small model of a VT100/xterm-style terminal, the one SGR interpreter of the tests: it
// replays the bytes the writer sends, and tmux's capture-pane -e text, into the cells a
// user would see, the cursor and its state. Its margins wrap either with a pending wrap
// (xterm) or at once (ANSI.SYS and the like).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace doduv::test {

// The glyph a VT100 shows for a letter of its line-drawing set.
char32_t decLineDrawing(char c);

struct ModelCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // ANSI colour numbers (0-255), -1 the default
    bool bold = false, blink = false, reverse = false;
    char lineDrawing = 0;  // the letter sent while the line-drawing set was on (ch shows it), else 0
};

class TerminalModel {
   public:
    // deferredWrap: a glyph in the last column leaves the cursor there until the next glyph
    // (am with xenl); otherwise it moves to the next row at once, scrolling from the last one.
    TerminalModel(int cols, int rows, bool backColorErase, bool deferredWrap = true);
    void feed(std::string_view bytes);

    const ModelCell& at(int row, int col) const { return cells_[size_t(row * cols_ + col)]; }
    ModelCell& at(int row, int col) { return cells_[size_t(row * cols_ + col)]; }
    // Glyphs of one row from col, count cells long, as UTF-8.
    std::string text(int row, int col, int count) const;
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    bool cursorVisible() const { return cursorVisible_; }
    // The last DECSCUSR shape asked for: 0 the terminal's own (none asked yet), 4 a steady underline.
    int cursorStyle() const { return cursorStyle_; }
    bool lineDrawingOn() const { return charset_[active_] == '0'; }
    bool attributesOff() const { return !pen_.bold && !pen_.blink && !pen_.reverse; }
    int scrolls = 0;  // times the screen scrolled: the writer never wants one
    int unknown = 0;  // sequences the model does not know: the writer should send none

   private:
    void print(char32_t c, char lineDrawing = 0);
    void sgr(const std::vector<int>& n);
    void control(char c);
    void csi(char final, const std::string& params, bool privateMode);
    void erase(int row, int from, int to);
    void insertBlanks(int n);
    void scrollUp();
    void scrollDown();

    int cols_, rows_;
    bool bce_, deferredWrap_;
    bool insertMode_ = false;
    std::vector<ModelCell> cells_;
    int row_ = 0, col_ = 0;
    bool pending_ = false, cursorVisible_ = true;
    int cursorStyle_ = 0;
    ModelCell pen_;
    char charset_[2] = {'B', 'B'};
    int active_ = 0;
    std::string seq_;
    int state_ = 0;  // 0 text, 1 after ESC, 2 in CSI, 3 after ESC ( or ESC )
    char designate_ = 0;
    Utf8Decoder utf8_;
};

}  // namespace doduv::test
