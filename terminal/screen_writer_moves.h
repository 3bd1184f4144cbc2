// The screen writer's cursor: where the terminal's cursor stands, and the cheapest move the
// terminal's strings allow to another cell (cup, home, hpa, cuf, cub, CR, LF, backspace, and
// up a row cuu1 or the reverse index).
// Every parameterised string is made once per argument and kept. Terminal coordinates, 0-based.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "terminal/screen_writer_caps.h"

namespace doduv {

struct TerminalCursor {
    int row = 0, col = 0;
    bool known = false;
    bool wrapPending = false;  // a glyph in the last column waits for the next one to wrap
};

class CursorMoves {
   public:
    explicit CursorMoves(const TerminalCaps& caps) : caps_(caps) {}

    TerminalCursor cursor;

    // Moves the cursor to (row, col). forPrint: a glyph is printed there next, so a pending
    // wrap that lands on (row, col) is as good as a move, and is left pending.
    void moveTo(int row, int col, bool forPrint, std::string& out);
    // What that move costs on the wire.
    size_t cost(int row, int col, bool forPrint);

    // The strings of a count, made once each; nullptr where the terminal has none.
    const std::string* eraseChars(int n) { return counted(caps_.eraseChars, ech_, n); }
    const std::string* moveRight(int n) { return counted(caps_.moveRight, cuf_, n); }

   private:
    // A move is a carriage return, a few rows down (line feeds) or up, and another carriage
    // return, each optional, then one string, possibly repeated; it points into the caps and
    // the caches, so it is used at once.
    struct Move {
        bool returnFirst = false;
        const std::string* vertical = nullptr;  // one row down or up
        int rows = 0;
        bool returnAfter = false;
        const std::string* tail = nullptr;
        int repeat = 1;
        size_t wire = 0;
        bool none = false;  // the cursor is there already
    };
    Move cheapest(int row, int col, bool forPrint);
    void considerAlongRow(Move& best, int row, int col, const std::string* vertical, int rows, bool pending);
    void considerRowsAway(Move& best, int row, int col, const std::string& vertical, int rows);
    void consider(Move& best, Move m) const;
    const std::string* right(int row, int col, int n);
    const std::string& cup(int row, int col);
    const std::string* counted(const std::function<std::string(int)>& make, std::deque<std::string>& cache, int n);

    const TerminalCaps& caps_;
    // Kept by argument; a deque, so that growing it leaves earlier strings where they are.
    std::deque<std::string> hpa_, cuf_, cub_, ech_;
    // cup by position, in a table indexed by a hash: one move asks for one position only.
    struct CachedCup {
        int32_t key = -1;
        std::string bytes;
    };
    std::array<CachedCup, 256> cup_;
};

}  // namespace doduv
