// The cheapest cursor move: the absolute address (or home) first, then every relative way
// the terminal offers, each kept only when it is strictly shorter, so that of two moves
// of one cost the earlier in this order is sent.
#include "terminal/screen_writer_moves.h"

namespace doduv {

const std::string* CursorMoves::counted(const std::function<std::string(int)>& make, std::deque<std::string>& cache,
                                        int n) {
    if (!make || n < 0) return nullptr;
    if (size_t(n) >= cache.size()) cache.resize(size_t(n) + 1);
    std::string& s = cache[size_t(n)];
    if (s.empty()) s = make(n);
    return &s;
}

const std::string& CursorMoves::cup(int row, int col) {
    const int32_t key = row << 16 | col;
    CachedCup& c = cup_[(uint32_t(key) * 2654435761u) >> 24];
    if (c.key != key) c.key = key, c.bytes = caps_.moveTo(row, col);
    return c.bytes;
}

// n columns right: cuf, or cuf1 where it is shorter; without either, the address itself.
const std::string* CursorMoves::right(int row, int col, int n) {
    const std::string* s = counted(caps_.moveRight, cuf_, n);
    if (s != nullptr && s->empty()) s = nullptr;
    if (n == 1 && !caps_.moveRight1.empty() && (s == nullptr || caps_.moveRight1.size() < s->size()))
        s = &caps_.moveRight1;
    return s != nullptr ? s : &cup(row, col);
}

void CursorMoves::consider(Move& best, Move m) const {
    m.wire = (m.returnFirst ? caps_.carriageReturn.size() : 0) +
             (m.vertical != nullptr ? size_t(m.rows) * m.vertical->size() : 0) +
             (m.returnAfter ? caps_.carriageReturn.size() : 0) +
             (m.tail != nullptr ? size_t(m.repeat) * m.tail->size() : 0);
    if (m.wire < best.wire) best = m;
}

// Within the row reached after rows times vertical, from the cursor's column (a pending
// wrap allows only the moves that clear it).
void CursorMoves::considerAlongRow(Move& best, int row, int col, const std::string* vertical, int rows, bool pending) {
    const int d = col - cursor.col;
    if (const std::string* hpa = counted(caps_.moveToColumn, hpa_, col))
        consider(best, {.vertical = vertical, .rows = rows, .tail = hpa});
    consider(
        best,
        {.vertical = vertical, .rows = rows, .returnAfter = true, .tail = col > 0 ? right(row, col, col) : nullptr});
    if (pending) return;
    if (d == 0) consider(best, {.vertical = vertical, .rows = rows});
    if (d > 0) consider(best, {.vertical = vertical, .rows = rows, .tail = right(row, col, d)});
    if (d < 0 && -d <= 4 && !caps_.moveLeft1.empty())
        consider(best, {.vertical = vertical, .rows = rows, .tail = &caps_.moveLeft1, .repeat = -d});
    if (const std::string* cub = d < 0 ? counted(caps_.moveLeft, cub_, -d) : nullptr; cub != nullptr && !cub->empty())
        consider(best, {.vertical = vertical, .rows = rows, .tail = cub});
}

// A few rows down or up by one string each, which keeps the column: a carriage return
// first, or a move along the row after.
void CursorMoves::considerRowsAway(Move& best, int row, int col, const std::string& vertical, int rows) {
    consider(
        best,
        {.returnFirst = true, .vertical = &vertical, .rows = rows, .tail = col > 0 ? right(row, col, col) : nullptr});
    if (!cursor.wrapPending) considerAlongRow(best, row, col, &vertical, rows, false);
}

CursorMoves::Move CursorMoves::cheapest(int row, int col, bool forPrint) {
    const TerminalCursor& c = cursor;
    if (c.known && ((c.wrapPending && forPrint && row == c.row + 1 && col == 0) ||
                    (!c.wrapPending && row == c.row && col == c.col)))
        return Move{.none = true};
    Move best{.tail = row == 0 && col == 0 && !caps_.home.empty() ? &caps_.home : &cup(row, col)};
    best.wire = best.tail->size();
    if (!c.known) return best;
    if (row == c.row) {
        considerAlongRow(best, row, col, nullptr, 0, c.wrapPending);
    } else if (row > c.row && row - c.row <= 3 && !caps_.lineFeed.empty()) {
        considerRowsAway(best, row, col, caps_.lineFeed, row - c.row);
    } else if (row < c.row && c.row - row <= 3) {
        // Each step up starts below the row it reaches, so never on the terminal's first row,
        // where the reverse index would scroll.
        const int up = c.row - row;
        if (!caps_.reverseIndex.empty()) considerRowsAway(best, row, col, caps_.reverseIndex, up);
        if (!caps_.moveUp1.empty()) considerRowsAway(best, row, col, caps_.moveUp1, up);
    }
    return best;
}

size_t CursorMoves::cost(int row, int col, bool forPrint) {
    const Move m = cheapest(row, col, forPrint);
    return m.none ? 0 : m.wire;
}

void CursorMoves::moveTo(int row, int col, bool forPrint, std::string& out) {
    const Move m = cheapest(row, col, forPrint);
    if (m.none && cursor.wrapPending && forPrint) return;  // the autowrap of the next glyph gets there
    if (!m.none) {
        if (m.returnFirst) out += caps_.carriageReturn;
        for (int i = 0; i < m.rows; ++i) out += *m.vertical;
        if (m.returnAfter) out += caps_.carriageReturn;
        for (int i = 0; m.tail != nullptr && i < m.repeat; ++i) out += *m.tail;
    }
    cursor = TerminalCursor{row, col, true, false};
}

}  // namespace doduv
