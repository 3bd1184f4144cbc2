// The terminal model: autowrap with a pending wrap at the last column (am, xenl) or at once
// (am alone), erase in the current background when bce, insert mode and ICH, the DEC
// line-drawing set through G0 or G1, SGR with the 16 colours and the 256 of 38;5 and 48;5.
#include "support/terminal_model.h"

#include <algorithm>
#include <sstream>

namespace doduv::test {

// A byte with no entry stands for itself, so text printed while the set is active still comes out.
char32_t decLineDrawing(char c) {
    switch (c) {
        case 'a': return U'▒';
        case 'q': return U'─';
        case 'x': return U'│';
        case 'l': return U'┌';
        case 'k': return U'┐';
        case 'm': return U'└';
        case 'j': return U'┘';
        case 't': return U'├';
        case 'u': return U'┤';
        case 'v': return U'┴';
        case 'w': return U'┬';
        case 'n': return U'┼';
        case '0': return U'█';
        case '`': return U'◆';
        case 'f': return U'°';
        case 'g': return U'±';
        case '~': return U'·';
        case 'y': return U'≤';
        case 'z': return U'≥';
        case '{': return U'π';
        case '}': return U'£';
        default: return char32_t(uint8_t(c));
    }
}

namespace {

// An empty parameter counts as 0, and an empty string gives an empty list, which lets sgr() tell a
// bare ESC [ m apart.
std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    std::stringstream in(params);
    std::string part;
    while (std::getline(in, part, ';')) out.push_back(part.empty() ? 0 : std::stoi(part));
    // getline reports no empty field after a final semicolon, so "1;" needs this to become 1, 0.
    if (!params.empty() && params.back() == ';') out.push_back(0);
    return out;
}

}  // namespace

TerminalModel::TerminalModel(int cols, int rows, bool backColorErase, bool deferredWrap)
    : cols_(cols), rows_(rows), bce_(backColorErase), deferredWrap_(deferredWrap), cells_(size_t(cols * rows)) {}

std::string TerminalModel::text(int row, int col, int count) const {
    std::string s;
    for (int c = col; c < col + count; ++c) s += utf8Of(at(row, c).ch);
    return s;
}

// A byte-at-a-time state machine: 0 is plain text, 1 follows ESC, 2 collects a CSI sequence, 3
// awaits the character set after ESC ( or ESC ). The state lives in members, so a sequence may be
// split between calls.
void TerminalModel::feed(std::string_view bytes) {
    for (char b : bytes) {
        const uint8_t u = uint8_t(b);
        if (state_ == 1) {
            if (b == '[') {
                state_ = 2, seq_.clear();
            } else if (b == '(' || b == ')') {
                state_ = 3, designate_ = b;
            } else if (b == 'M') {  // reverse index: up a row, scrolling down on the top one
                state_ = 0, pending_ = false;
                if (row_ == 0)
                    scrollDown();
                else
                    --row_;
            } else {
                ++unknown, state_ = 0;
            }
            continue;
        }
        if (state_ == 2) {
            if (u >= 0x20 && u <= 0x3F) {  // parameter and intermediate bytes, up to the final one
                seq_ += b;
            } else {
                const bool priv = !seq_.empty() && seq_[0] == '?';
                // The question mark is stripped and passed as a flag: ESC [ ? 2 5 l arrives as
                // "25" with privateMode true.
                csi(b, priv ? seq_.substr(1) : seq_, priv);
                state_ = 0;
            }
            continue;
        }
        if (state_ == 3) {
            // Slot 0 is G0 and slot 1 is G1; active_ picks between them, and a slot holding '0'
            // draws lines.
            charset_[designate_ == '(' ? 0 : 1] = b;
            state_ = 0;
            continue;
        }
        // While a character is incomplete even an ASCII byte must go through the decoder, so that
        // the broken character is noticed and counted. The ASCII byte then falls through and is
        // handled as usual, be it a letter or an ESC.
        if (u >= 0x80 || utf8_.midCharacter()) {
            const Utf8Step step = utf8_.feed(u);
            if (step.droppedBefore) ++unknown;
            if (step.kind == Utf8Step::Kind::invalid) ++unknown;
            if (step.kind == Utf8Step::Kind::character && step.character >= 0x80) print(step.character);
            // An ASCII byte that cut a character short is itself, below.
            if (step.kind != Utf8Step::Kind::character || step.character >= 0x80) continue;
        }
        if (u == 0x1B) {
            state_ = 1;
        } else if (u < 0x20) {
            control(b);
        } else if (charset_[active_] == '0') {
            print(decLineDrawing(b), b);
        } else {
            print(char32_t(u));
        }
    }
}

// Writes one character with the current pen and moves the cursor on. A wrap left pending by the
// previous character is carried out first, because it decides which cell this one lands in.
void TerminalModel::print(char32_t c, char lineDrawing) {
    if (pending_) {
        pending_ = false, col_ = 0;
        if (row_ == rows_ - 1)
            scrollUp();
        else
            ++row_;
    }
    // Has to come before the cell is written, or the new character would be shifted along with the
    // rest.
    if (insertMode_) insertBlanks(1);
    ModelCell& cell = at(row_, col_);
    // The whole pen is copied, colours and attributes together, so ch and lineDrawing must be set
    // after it.
    cell = pen_;
    cell.ch = c;
    cell.lineDrawing = lineDrawing;
    if (col_ < cols_ - 1) {
        ++col_;
    } else if (deferredWrap_) {
        // The cursor stays on the last column until another character comes, so the bottom right
        // cell can be filled without scrolling.
        pending_ = true;
    } else {
        // Without deferral the wrap happens now, and filling the bottom right cell scrolls the
        // screen.
        col_ = 0;
        if (row_ == rows_ - 1)
            scrollUp();
        else
            ++row_;
    }
}

void TerminalModel::insertBlanks(int n) {
    ModelCell* row = &at(row_, 0);
    // Clamped to what is left of the row: at col_ 78 of 80, asking for 5 blanks 2 cells and moves
    // none.
    n = std::min(n, cols_ - col_);
    // Source and destination overlap with the destination further right, so the copy runs from the
    // end. Cells pushed past the last column are lost.
    std::move_backward(row + col_, row + cols_ - n, row + cols_);
    erase(row_, col_, col_ + n);
}

void TerminalModel::control(char c) {
    switch (c) {
        case '\r': col_ = 0, pending_ = false; break;
        case '\n':
            pending_ = false;
            if (row_ == rows_ - 1)
                scrollUp();
            else
                ++row_;
            break;
        case '\b':
            if (col_ > 0) --col_;
            pending_ = false;
            break;
        case '\a': break;
        // Shift out selects G1 and shift in, below, goes back to G0.
        case 0x0E: active_ = 1; break;
        case 0x0F: active_ = 0; break;
        default: ++unknown; break;
    }
}

// Blanks columns from up to but not including to, clipped at the row's end. Only the pen's
// background can carry over; its other attributes do not.
void TerminalModel::erase(int row, int from, int to) {
    for (int c = from; c < to && c < cols_; ++c) {
        ModelCell blank;
        if (bce_) blank.bg = pen_.bg;
        at(row, c) = blank;
    }
}

void TerminalModel::scrollUp() {
    ++scrolls;
    // Cells are stored row after row, so dropping the first cols_ of them moves every row up by
    // one, and the resize adds a default row at the bottom.
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.resize(size_t(cols_ * rows_));
}

void TerminalModel::scrollDown() {
    ++scrolls;
    // A default row goes in at the top, and the resize cuts off the old bottom row.
    cells_.insert(cells_.begin(), size_t(cols_), ModelCell{});
    cells_.resize(size_t(cols_ * rows_));
}

void TerminalModel::csi(char final, const std::string& params, bool privateMode) {
    // DECSCUSR: the cursor's shape, its parameter before the space.
    if (!privateMode && final == 'q' && params.ends_with(' ') &&
        params.find_first_not_of("0123456789") == params.size() - 1) {
        // stoi stops at the space, so "2 " gives 2; a lone space has no digits to read and means
        // 0.
        cursorStyle_ = params.size() > 1 ? std::stoi(params) : 0;
        return;
    }
    // Must come before numbers(), whose stoi would throw on a part starting with a marker such as
    // '>'.
    if (params.find_first_not_of("0123456789;") != std::string::npos) {
        ++unknown;  // sub-parameters, intermediates or another private marker: none is modelled
        return;
    }
    const std::vector<int> n = numbers(params);
    // A missing parameter and a 0 both mean the default, so ESC [ H and ESC [ 0 ; 0 H both go to
    // the top left.
    auto arg = [&](size_t i, int def) { return i < n.size() && n[i] != 0 ? n[i] : def; };
    if (!privateMode && (final == 'h' || final == 'l') && params == "4") {
        insertMode_ = final == 'h';
        return;
    }
    if (privateMode) {
        if (final == 'h' || final == 'l') {
            for (int v : n) {
                // 25 shows or hides the cursor; 12 and 7 are accepted without effect, and other
                // modes are counted as unknown.
                if (v == 25)
                    cursorVisible_ = final == 'h';
                else if (v != 12 && v != 7)
                    ++unknown;
            }
        } else {
            ++unknown;
        }
        return;
    }
    // A colour change between the last column's character and the next must not cancel the wrap,
    // so SGR alone leaves it pending.
    if (final != 'm') pending_ = false;
    switch (final) {
        // Parameters count from 1, row_ and col_ from 0.
        case 'H': row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1; break;
        case 'A': row_ = std::max(0, row_ - arg(0, 1)); break;
        case 'C': col_ = std::min(cols_ - 1, col_ + arg(0, 1)); break;
        case 'D': col_ = std::max(0, col_ - arg(0, 1)); break;
        case 'G': col_ = arg(0, 1) - 1; break;
        case 'd': row_ = arg(0, 1) - 1; break;
        case 'X': erase(row_, col_, col_ + arg(0, 1)); break;
        case '@': insertBlanks(arg(0, 1)); break;
        case 'K': erase(row_, col_, cols_); break;
        case 'J':
            if (arg(0, 0) != 2) ++unknown;
            for (int r = 0; r < rows_; ++r) erase(r, 0, cols_);
            break;
        case 'm': sgr(n); break;
        default: ++unknown; break;
    }
    // The moves above may overshoot, and at() needs a cell that exists: on 80 by 25, ESC [ 99 ;
    // 200 H ends at row_ 24, col_ 79.
    row_ = std::min(std::max(row_, 0), rows_ - 1);
    col_ = std::min(std::max(col_, 0), cols_ - 1);
}

void TerminalModel::sgr(const std::vector<int>& n) {
    if (n.empty()) pen_ = ModelCell{};
    // Codes apply in order, so "0;1" resets and then sets bold. Colours 90-97 and 100-107 become
    // 8-15, and -1 is the default colour. "38;5;208" sets fg to 208 and skips two further entries,
    // otherwise its 5 would switch on blink.
    for (size_t i = 0; i < n.size(); ++i) {
        const int v = n[i];
        if (v == 0)
            pen_ = ModelCell{};
        else if (v == 1)
            pen_.bold = true;
        else if (v == 5)
            pen_.blink = true;
        else if (v == 7)
            pen_.reverse = true;
        else if (v == 22)
            pen_.bold = false;
        else if (v == 25)
            pen_.blink = false;
        else if (v == 27)
            pen_.reverse = false;
        else if (v >= 30 && v <= 37)
            pen_.fg = v - 30;
        else if (v == 39)
            pen_.fg = -1;
        else if (v >= 40 && v <= 47)
            pen_.bg = v - 40;
        else if (v == 49)
            pen_.bg = -1;
        else if (v >= 90 && v <= 97)
            pen_.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107)
            pen_.bg = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5 && n[i + 2] <= 255)
            (v == 38 ? pen_.fg : pen_.bg) = n[i + 2], i += 2;
        else
            ++unknown;
    }
}

}  // namespace doduv::test
