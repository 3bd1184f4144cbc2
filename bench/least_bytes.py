"""The replay minimum: how few bytes take an xterm from one screen to the next.

Given the terminal as a program left it (term_model.Terminal) and the screen it showed
after its next output, `cheapest` searches for the shortest byte string that makes every
cell look the same (term_model.look), with the same cursor visibility, cursor position
where it shows (and where it is hidden too, for a program that keeps its hidden cursor on
the item in focus: placed=True), screen buffer and key modes. Every result is replayed into a copy of the
starting terminal and compared cell by cell; a mismatch is an error, never a figure.

The search is a shortest path, row by row and left to right over the rows that change,
whose states are the cursor's column and the current pen. It may:
  - write any cell (in its pen, or for a blank any pen with the same background),
  - move with CUP, CHA, VPA, CUF, CUB, CUU, CUD, CR, LF, BS, RI, HT (the default tab
    stops), or the pending wrap at the end of a row,
  - change the pen with the shorter of one incremental SGR or one that starts from reset
    (an empty first parameter is a reset),
  - erase a run in a pen's background with ECH, EL or ED (xterm's back-colour erase),
    and for a whole frame first clear the screen in one of its common backgrounds.
Glyphs cost their UTF-8 bytes. It does not switch to the line-drawing set (which would
send some box lines and '▒' as one byte), use REP, scroll, or insert and delete lines or
characters, and it visits rows top to bottom only; so it is an upper bound on the true
minimum, tight for the cursor moves, pens and erases that a screen writer chooses.
"""
import functools

from term_model import (BLINK, BOLD, DEFAULT_PEN, DIM, INVISIBLE, ITALIC, REVERSE, STRIKE,
                        UNDERLINE, Terminal, look)

ON = {BOLD: '1', DIM: '2', ITALIC: '3', UNDERLINE: '4', BLINK: '5', REVERSE: '7',
      INVISIBLE: '8', STRIKE: '9'}
OFF = {ITALIC: '23', UNDERLINE: '24', BLINK: '25', REVERSE: '27', INVISIBLE: '28', STRIKE: '29'}
CSI = '\x1b['


class EncodingError(Exception):
    pass


def _colour(c, base):
    if c is None:
        return '%d9' % base
    if isinstance(c, tuple):
        return '%d8;2;%d;%d;%d' % ((base,) + c[1:])
    if c < 8:
        return '%d%d' % (base, c)
    if c < 16:
        return ('9%d' if base == 3 else '10%d') % (c - 8)
    return '%d8;5;%d' % (base, c)


@functools.lru_cache(maxsize=None)
def sgr(p, q):
    """The shortest single SGR sequence from pen p to pen q ('' when equal)."""
    if p == q:
        return ''
    (pf, pb, pa), (qf, qb, qa) = p, q
    step = []
    off = pa & ~qa
    again = 0
    if off & (BOLD | DIM):
        step.append('22')
        again = qa & (BOLD | DIM)
    step += [OFF[a] for a in OFF if off & a]
    step += [ON[a] for a in ON if (qa & ~pa | again) & a]
    if pf != qf:
        step.append(_colour(qf, 3))
    if pb != qb:
        step.append(_colour(qb, 4))
    forms = [CSI + ';'.join(step) + 'm']
    if q == DEFAULT_PEN:
        forms.append(CSI + 'm')
    else:
        fresh = [ON[a] for a in ON if qa & a]
        fresh += [_colour(qf, 3)] if qf is not None else []
        fresh += [_colour(qb, 4)] if qb is not None else []
        forms.append(CSI + ';' + ';'.join(fresh) + 'm')
    return min(forms, key=len)


def _n(n, final):
    return CSI + (str(n) if n != 1 else '') + final


def cup(y, x):
    return CSI + (str(y + 1) if y else '') + (';%d' % (x + 1) if x else '') + 'H'


class Mover:
    """The cheapest cursor moves on one terminal's geometry. A position is (row, column,
    pending wrap); None is a cursor whose place is unknown."""

    def __init__(self, rows, cols, tabs):
        self.rows, self.cols, self.tabs = rows, cols, tabs
        self.move = functools.lru_cache(maxsize=None)(self._move)
        self.across = functools.lru_cache(maxsize=None)(self._across)

    def _forward(self, x0, x1):
        n = x1 - x0
        best = _n(n, 'C')
        if self.tabs:
            x, k = x0, 0
            while x < x1 and k < 10:
                x, k = min((x // 8 + 1) * 8, self.cols - 1), k + 1
                rest = _n(x1 - x, 'C') if x < x1 else '\b' * (x - x1)
                best = min(best, '\t' * k + (rest if x != x1 else ''), key=len)
        return best

    def _across(self, x0, x1, pending):
        """Same row. From a pending wrap only absolute moves are used, since terminals
        disagree on where a relative move starts from."""
        if x0 == x1 and not pending:
            return ''
        best = [_n(x1 + 1, 'G'), '\r' + (self._forward(0, x1) if x1 else '')]
        if not pending:
            if x1 > x0:
                best.append(self._forward(x0, x1))
            else:
                best += ['\b' * (x0 - x1), _n(x0 - x1, 'D')]
        return min(best, key=len)

    def _vertical(self, y0, y1):
        if y0 == y1:
            return ''
        if y1 > y0:
            ways = ['\n' * (y1 - y0), _n(y1 - y0, 'B')]
        else:
            ways = ['\x1bM' * (y0 - y1), _n(y0 - y1, 'A')]
        return min(ways + [_n(y1 + 1, 'd')], key=len)

    def _move(self, frm, y1, x1):
        if frm is None:
            return cup(y1, x1)
        y0, x0, pending = frm
        ways = [cup(y1, x1)]
        if pending:
            ways.append(self._across(x0, x1, True) + self._vertical(y0, y1))
        else:
            ways.append(self._vertical(y0, y1) + self._across(x0, x1, False))
        return min(ways, key=len)


def _chain_text(chain):
    parts = []
    while chain is not None:
        text, chain = chain
        parts.append(text)
    return ''.join(reversed(parts))


def _modes(before, after):
    """Mode changes first: the screen buffer (whose switch changes what is shown), then
    DECSET/DECRST groups, keypad, character set, scrolling region and cursor shape."""
    out = ''
    on, off = [], []
    if after.on_alt != before.on_alt:
        (on if after.on_alt else off).append('1049')
    for flag, number in (('app_cursor', '1'), ('autowrap', '7'), ('cursor_visible', '25')):
        if getattr(after, flag) != getattr(before, flag):
            (on if getattr(after, flag) else off).append(number)
    if on:
        out += CSI + '?' + ';'.join(on) + 'h'
    if off:
        out += CSI + '?' + ';'.join(off) + 'l'
    if after.app_keypad != before.app_keypad:
        out += '\x1b=' if after.app_keypad else '\x1b>'
    if before.charsets[before.shift] != 'B':
        out += '\x0f' if before.shift and before.charsets[0] == 'B' else '\x1b(B' + ('\x0f' if before.shift else '')
    if (before.top, before.bottom) != (0, before.rows - 1):
        out += CSI + 'r'
    if after.cursor_style != before.cursor_style:
        out += CSI + ('%d' % after.cursor_style if after.cursor_style else '') + ' q'
    return out


def _search(start, after, cursor_known, seen, placed):
    """Cheapest drawing of after's cells from the terminal `start` (modes already right).
    Returns the text and its length."""
    rows, cols = start.rows, start.cols
    mover = Mover(rows, cols, start.tabs == set(range(0, cols, 8)))
    wrap_ok = start.autowrap
    have = [[seen(c) for c in row] for row in start.grid]
    want = [[seen(c) for c in row] for row in after.grid]
    target = after.grid
    changed_rows = [y for y in range(rows) if have[y] != want[y]]
    pens = {start.pen}
    for y in changed_rows:
        for ch, pen in target[y]:
            pens.add(pen)
    for y in changed_rows:
        for w in map(look, target[y]):
            if w[0] == ' ' and not w[3]:
                pens.add((None, None if w[2] == 'bg' else w[2], 0))
    pens = sorted(pens, key=repr)
    # accept[b][y][x]: cells from (y, x) to the row's end that an erase in background b gives
    backgrounds = {p[1] for p in pens}
    run = {}
    whole_below = {}
    for b in backgrounds:
        e = seen((' ', (None, b, 0)))
        rb = []
        for y in range(rows):
            r = [0] * (cols + 1)
            for x in range(cols - 1, -1, -1):
                r[x] = r[x + 1] + 1 if want[y][x] == e else 0
            rb.append(r)
        run[b] = rb
        below = [True] * (rows + 1)
        for y in range(rows - 1, -1, -1):
            below[y] = below[y + 1] and rb[y][0] == cols
        whole_below[b] = below

    start_pos = (start.y, start.x, start.pending_wrap) if cursor_known else None
    states = {(start_pos, start.pen): (0, None)}
    finished = []      # (cost, chain, position) after an ED that covered everything left

    for y in changed_rows:
        row_want, row_have = want[y], have[y]
        changed = [row_want[x] != row_have[x] for x in range(cols)]
        first = changed.index(True)
        last = cols - 1 - changed[::-1].index(True)
        nxt = [None] * (cols + 1)
        for x in range(cols - 1, -1, -1):
            nxt[x] = x if changed[x] else nxt[x + 1]
        writes = []
        for x in range(cols):
            ch, _ = target[y][x]
            w = row_want[x]
            writes.append([(q, c) for q in pens for c in dict.fromkeys((' ', ch)) if seen((c, q)) == w])

        best = [dict() for _ in range(cols + 1)]

        def relax(x, pen, cost, chain, text):
            old = best[x].get(pen)
            if old is None or cost < old[0]:
                best[x][pen] = (cost, (text, chain))

        wrapped = {}
        by_pos = {}
        for (pos, pen), entry in states.items():
            by_pos.setdefault(pos, []).append((pen, entry))
        for pos, entries in by_pos.items():
            if wrap_ok and pos is not None and pos[2] and pos[0] == y - 1 and y - 1 != start.bottom:
                for pen, (cost, chain) in entries:
                    if pen not in wrapped or cost < wrapped[pen][0]:
                        wrapped[pen] = (cost, chain)
            for e in range(first + 1):
                m = mover.move(pos, y, e)
                for pen, (cost, chain) in entries:
                    relax(e, pen, cost + len(m), chain, m)
        for pen, (cost, chain) in wrapped.items():
            for q, ch in writes[0]:
                s = sgr(pen, q)
                relax(1, q, cost + len(s) + len(ch.encode()), chain, s + ch)

        ends = {}

        def end(x, pending, pen, cost, chain):
            key = ((y, x, pending), pen)
            if key not in ends or cost < ends[key][0]:
                ends[key] = (cost, chain)

        for x in range(cols):
            for pen, (cost, chain) in list(best[x].items()):
                if x > last:
                    end(x, False, pen, cost, chain)
                    continue
                for q, ch in writes[x]:
                    s = sgr(pen, q)
                    relax(x + 1, q, cost + len(s) + len(ch.encode()), chain, s + ch)
                if not changed[x]:
                    g = nxt[x]
                    m = mover.across(x, g, False)
                    relax(g, pen, cost + len(m), chain, m)
                for q in pens:
                    avail = run[q[1]][y][x]
                    need = nxt[x] - x + 1
                    if avail < need:
                        continue
                    s = sgr(pen, q)
                    if avail == cols - x:
                        text = s + CSI + 'K'
                        end(x, False, q, cost + len(text), (text, chain))
                        if whole_below[q[1]][y + 1]:
                            text = s + CSI + 'J'
                            finished.append((cost + len(text), (text, chain), (y, x, False), q))
                    for n in range(need, min(avail, last - x + 1) + 1):
                        t = x + n
                        erase = s + _n(n, 'X')
                        if t > last:
                            end(x, False, q, cost + len(erase), (erase, chain))
                            break
                        g = nxt[t]
                        m = mover.across(x, g, False)
                        relax(g, q, cost + len(erase) + len(m), chain, erase + m)
        for pen, (cost, chain) in best[cols].items():
            end(cols - 1, True, pen, cost, chain)
        states = _prune(ends)

    candidates = [(c, ch, pos) for (pos, _), (c, ch) in states.items()]
    candidates += [(c, ch, pos) for c, ch, pos, _ in finished]
    best_total = None
    for cost, chain, pos in candidates:
        tail = ''
        if after.cursor_visible or placed:
            tail = mover.move(pos, after.y, after.x)
        if best_total is None or cost + len(tail) < best_total[0]:
            best_total = (cost + len(tail), _chain_text(chain) + tail)
    return best_total[1]


def _prune(ends):
    """Drop states that another reaches more cheaply with any move and pen change."""
    worst_move = len(cup(24, 79))
    kept = []
    for key, entry in sorted(ends.items(), key=lambda kv: kv[1][0]):
        pen = key[1]
        if any(entry[0] >= other[0] + worst_move + len(sgr(k[1], pen)) for k, other in kept):
            continue
        kept.append((key, entry))
    return dict(kept)


def exact(cell):
    """The stricter sameness a writer may hold itself to: glyph, colours and attributes
    all equal, a blank's foreground too (it shows under a block cursor)."""
    return cell


def cheapest(before, after, cursor_known=True, clears=(), seen=look, placed=False):
    """Shortest bytes found that take `before` to a screen whose cells are `seen` the same
    as `after`'s; each pen in `clears` is also tried as the colour of an ED 2 that clears
    the screen first. placed: the cursor must end where `after`'s is, hidden or not."""
    modes = _modes(before, after)
    start = before.copy()
    start.feed(modes.encode())
    results = [modes + _search(start, after, cursor_known, seen, placed)]
    for pen in clears:
        text = modes + sgr(start.pen, pen) + CSI + '2J'
        cleared = start.copy()
        cleared.feed(text[len(modes):].encode())
        results.append(text + _search(cleared, after, cursor_known, seen, placed))
    best = min(results, key=len).encode()
    problems = differences(before, after, best, cursor_known, seen, placed)
    if problems:
        raise EncodingError('the cheapest encoding does not replay to the same screen: '
                            + '; '.join(problems[:5]))
    return best


def first_frame(after, seen=look, placed=False):
    """Cheapest first frame: the terminal's screen and cursor are unknown (a screen of
    junk is used, so that nothing left unwritten can pass), its modes xterm's defaults."""
    before = Terminal(after.rows, after.cols)
    junk = ('\u2591', (1, 2, BOLD))
    before.main[:] = [[junk] * after.cols for _ in range(after.rows)]
    counts = {}
    for row in after.grid:
        for cell in row:
            w = look(cell)
            if w[0] == ' ' and not w[3]:
                counts[w[2]] = counts.get(w[2], 0) + 1
    common = sorted(counts, key=counts.get, reverse=True)[:4]
    clears = [(None, None if b == 'bg' else b, 0) for b in common]
    return cheapest(before, after, cursor_known=False, clears=clears, seen=seen, placed=placed)


def differences(before, after, data, cursor_known=True, seen=look, placed=False):
    """What differs between `after` and `before` replayed with `data`; [] when nothing.
    With the cursor unknown it is replayed from two far corners, and both must hold."""
    starts = [None] if cursor_known else [(0, 0), (before.rows - 1, before.cols - 1)]
    out = []
    for place in starts:
        t = before.copy()
        if place:
            t.y, t.x = place
        t.feed(data)
        for y in range(after.rows):
            for x in range(after.cols):
                got, want = seen(t.grid[y][x]), seen(after.grid[y][x])
                if got != want:
                    out.append('cell %d,%d is %r, not %r' % (y, x, got, want))
        for flag in ('on_alt', 'cursor_visible', 'app_cursor', 'app_keypad', 'autowrap', 'cursor_style'):
            if getattr(t, flag) != getattr(after, flag):
                out.append('%s is %s' % (flag, getattr(t, flag)))
        if (after.cursor_visible or placed) and (t.y, t.x) != (after.y, after.x):
            out.append('cursor at %d,%d, not %d,%d' % (t.y, t.x, after.y, after.x))
        if t.unknown != before.unknown:
            out.append('sequences the model does not know: %r' % t.unknown)
    return out
