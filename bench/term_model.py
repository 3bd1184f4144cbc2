"""A small model of an xterm screen, enough to replay what full-screen programs send.

Cells are (glyph, pen) pairs on a rows x cols grid, rows and columns counted from 0.
A pen is (fg, bg, attrs): fg and bg None for the default or a colour number 0-255,
attrs a bit set of the SGR attributes below. It keeps what xterm keeps and what decides
how the screen looks: autowrap with the wrap pending at the last column, back-colour
erase (an erased cell is a blank in the current background, with no attributes), the
alternate screen, scrolling regions, tab stops, the DEC line-drawing set through G0/G1,
the cursor's shape (DECSCUSR), and the modes that change what keys send (DECCKM, keypad). Anything else that arrives
is counted in `unknown` by name, so a caller can tell when the model was not enough.
"""
import copy
import unicodedata

BOLD, DIM, ITALIC, UNDERLINE, BLINK, REVERSE, INVISIBLE, STRIKE = (1 << i for i in range(8))
ATTR_ON = {1: BOLD, 2: DIM, 3: ITALIC, 4: UNDERLINE, 5: BLINK, 6: BLINK, 7: REVERSE,
           8: INVISIBLE, 9: STRIKE, 21: UNDERLINE}
ATTR_OFF = {22: BOLD | DIM, 23: ITALIC, 24: UNDERLINE, 25: BLINK, 27: REVERSE,
            28: INVISIBLE, 29: STRIKE}
DEFAULT_PEN = (None, None, 0)
BLANK = (' ', DEFAULT_PEN)

# The VT100 line-drawing set, as xterm shows it.
DEC_GRAPHICS = dict(zip('`abcdefghijklmnopqrstuvwxyz{|}~',
                        '◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·'))

# Glyphs that show nothing of their foreground.
BLANK_GLYPHS = {' ', '\u00a0'}


def look(cell):
    """What a user sees of a cell when the cursor is elsewhere: the glyph and every
    colour and attribute that shows. A blank shows only its background, and its
    foreground only where it is underlined or struck through."""
    ch, (fg, bg, attrs) = cell
    fg = 'fg' if fg is None else fg
    bg = 'bg' if bg is None else bg
    if attrs & REVERSE:
        fg, bg = bg, fg
    lines = attrs & (UNDERLINE | STRIKE)
    if ch in BLANK_GLYPHS or attrs & INVISIBLE:
        return (' ', fg if lines else None, bg, lines)
    return (ch, fg, bg, attrs & ~(REVERSE | INVISIBLE))


class Terminal:
    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.main = self._blank_grid()
        self.alt = self._blank_grid()
        self.grid = self.main
        self.on_alt = False
        self.y = self.x = 0
        self.pending_wrap = False
        self.pen = DEFAULT_PEN
        self.autowrap = True
        self.cursor_visible = True
        self.cursor_style = 0          # DECSCUSR: 0 the terminal's own, 4 a steady underline...
        self.app_cursor = False        # DECCKM: cursor keys send ESC O x
        self.app_keypad = False        # DECKPAM
        self.top, self.bottom = 0, rows - 1
        self.tabs = set(range(0, cols, 8))
        self.charsets = ['B', 'B']
        self.shift = 0
        self.saved = None
        self.last_graphic = None
        self.unknown = {}              # sequence name -> times seen
        self.queries = []              # sequences a real terminal would answer
        self.scrolls = 0
        self._state = 'text'
        self._seq = ''
        self._utf = b''

    def _blank_grid(self, pen=DEFAULT_PEN):
        return [[(' ', (None, pen[1], 0))] * self.cols for _ in range(self.rows)]

    def copy(self):
        other = copy.copy(self)
        other.main = [row[:] for row in self.main]
        other.alt = [row[:] for row in self.alt]
        other.grid = other.alt if self.on_alt else other.main
        other.tabs = set(self.tabs)
        other.charsets = list(self.charsets)
        other.unknown = dict(self.unknown)
        other.queries = list(self.queries)
        return other

    def looks(self):
        return [[look(c) for c in row] for row in self.grid]

    def text(self, row):
        return ''.join(ch for ch, _ in self.grid[row])

    def screen_text(self):
        return '\n'.join(self.text(r) for r in range(self.rows))

    def _note(self, what):
        self.unknown[what] = self.unknown.get(what, 0) + 1

    # ---------------------------------------------------------------- input
    def feed(self, data):
        for b in data:
            self._byte(b)

    def _byte(self, b):
        st = self._state
        if st == 'text':
            if b < 0x20 or b == 0x7f:
                self._utf = b''
                self._control(b)
            elif b < 0x80:
                self._utf = b''
                self._print(chr(b))
            else:
                self._utf_byte(b)
        elif st == 'esc':
            self._escape(chr(b))
        elif st == 'csi':
            c = chr(b)
            if 0x40 <= b <= 0x7e:
                self._state = 'text'
                self._csi(self._seq, c)
            elif b == 0x1b:
                self._note('CSI cut by ESC')
                self._state = 'esc'
            else:
                self._seq += c
        elif st == 'charset':
            self.charsets[self._seq] = chr(b)
            if chr(b) not in 'B0':
                self._note('charset ' + chr(b))
            self._state = 'text'
        elif st == 'charset-other':
            self._state = 'text'
        elif st in ('string', 'string-esc'):
            # OSC, DCS, APC, PM: end on BEL (OSC) or ST
            if st == 'string-esc':
                self._state = 'text' if b == 0x5c else 'string'
            elif b == 0x1b:
                self._state = 'string-esc'
            elif b == 0x07:
                self._state = 'text'
        elif st == 'esc-intermediate':
            if 0x30 <= b <= 0x7e:
                if self._seq + chr(b) != '#8':
                    self._note('ESC ' + self._seq + chr(b))
                else:
                    self.grid[:] = [[('E', DEFAULT_PEN)] * self.cols for _ in range(self.rows)]
                self._state = 'text'
            else:
                self._seq += chr(b)

    def _utf_byte(self, b):
        if b & 0xc0 == 0x80:
            if not self._utf:
                self._note('stray UTF-8 continuation')
                return
            self._utf += bytes([b])
        else:
            if self._utf:
                self._note('cut UTF-8 sequence')
            self._utf = bytes([b])
        lead = self._utf[0]
        need = 2 if lead < 0xe0 else 3 if lead < 0xf0 else 4
        if len(self._utf) == need:
            try:
                ch = self._utf.decode('utf-8')
            except UnicodeDecodeError:
                self._note('bad UTF-8')
                ch = '\ufffd'
            self._utf = b''
            self._print(ch)

    def _control(self, b):
        if b == 0x1b:
            self._state = 'esc'
        elif b == 0x0d:
            self._move(self.y, 0)
        elif b in (0x0a, 0x0b, 0x0c):
            self._index()
        elif b == 0x08:
            self._move(self.y, max(0, self.x - 1))
        elif b == 0x09:
            stops = [t for t in sorted(self.tabs) if t > self.x]
            self._move(self.y, stops[0] if stops else self.cols - 1)
        elif b == 0x0e:
            self.shift = 1
        elif b == 0x0f:
            self.shift = 0
        elif b in (0x07, 0x00, 0x7f):
            pass
        else:
            self._note('C0 %02x' % b)

    def _escape(self, c):
        self._state = 'text'
        if c == '[':
            self._state, self._seq = 'csi', ''
        elif c in ']P_^X':
            self._state = 'string'
        elif c in '()':
            self._state, self._seq = 'charset', '()'.index(c)
        elif c in '*+-./':
            self._state = 'charset-other'
            self._note('G2/G3 designation')
        elif c in ' #%':
            self._state, self._seq = 'esc-intermediate', c
        elif c == '7':
            self._save_cursor()
        elif c == '8':
            self._restore_cursor()
        elif c == 'D':
            self._index()
        elif c == 'E':
            self._move(self.y, 0)
            self._index()
        elif c == 'M':
            self._reverse_index()
        elif c == 'H':
            self.tabs.add(self.x)
        elif c == '=':
            self.app_keypad = True
        elif c == '>':
            self.app_keypad = False
        elif c == 'c':
            self.__init__(self.rows, self.cols)
        elif c == '\\':
            pass
        else:
            self._note('ESC ' + c)

    # ---------------------------------------------------------------- text
    def _print(self, ch):
        if unicodedata.combining(ch) or unicodedata.east_asian_width(ch) in 'WF':
            self._note('wide or combining character')
        charset = self.charsets[self.shift]
        if charset == '0' and ch in DEC_GRAPHICS:
            ch = DEC_GRAPHICS[ch]
        if self.pending_wrap and self.autowrap:
            self._move(self.y, 0)
            self._index()
        self.grid[self.y][self.x] = (ch, self.pen)
        self.last_graphic = ch
        if self.x == self.cols - 1:
            self.pending_wrap = True
        else:
            self.x += 1

    def _move(self, y, x):
        self.y = min(max(y, 0), self.rows - 1)
        self.x = min(max(x, 0), self.cols - 1)
        self.pending_wrap = False

    def _erased(self):
        return (' ', (None, self.pen[1], 0))

    def _erase(self, y, x0, x1):
        row = self.grid[y]
        row[x0:x1] = [self._erased()] * (x1 - x0)

    def _scroll_up(self, top, bottom, n=1):
        for _ in range(n):
            del self.grid[top]
            self.grid.insert(bottom, [self._erased()] * self.cols)
            self.scrolls += 1

    def _scroll_down(self, top, bottom, n=1):
        for _ in range(n):
            del self.grid[bottom]
            self.grid.insert(top, [self._erased()] * self.cols)

    def _index(self):
        if self.y == self.bottom:
            self._scroll_up(self.top, self.bottom)
            self.pending_wrap = False
        else:
            self._move(self.y + 1, self.x)

    def _reverse_index(self):
        if self.y == self.top:
            self._scroll_down(self.top, self.bottom)
            self.pending_wrap = False
        else:
            self._move(self.y - 1, self.x)

    def _save_cursor(self):
        self.saved = (self.y, self.x, self.pen, list(self.charsets), self.shift, self.pending_wrap)

    def _restore_cursor(self):
        if self.saved is None:
            self._move(0, 0)
            self.pen = DEFAULT_PEN
            return
        y, x, self.pen, charsets, self.shift, wrap = self.saved
        self.charsets = list(charsets)
        self._move(y, x)
        self.pending_wrap = wrap

    def _switch_screen(self, alt, clear):
        if alt == self.on_alt:
            return
        self.on_alt = alt
        self.grid = self.alt if alt else self.main
        if clear:
            self.grid[:] = self._blank_grid(self.pen)

    # ---------------------------------------------------------------- CSI
    def _csi(self, body, final):
        private = ''
        if body[:1] in ('?', '>', '=', '<'):
            private, body = body[0], body[1:]
        inter = ''
        while body and body[-1] in ' !"#$%&\'()*+,-./':
            inter, body = body[-1] + inter, body[:-1]
        try:
            params = [int(p) if p else None for p in body.split(';')] if body else []
        except ValueError:
            self._note('CSI %s%s%s' % (private, inter, final))
            return
        if private or inter:
            self._csi_private(private + inter, params, final)
            return

        def arg(i=0, default=1):
            v = params[i] if i < len(params) else None
            return default if v in (None, 0) else v

        y, x = self.y, self.x
        if final == 'A':
            self._move(max(y - arg(), self.top if y >= self.top else 0), x)
        elif final in 'Be':
            self._move(min(y + arg(), self.bottom if y <= self.bottom else self.rows - 1), x)
        elif final in 'Ca':
            self._move(y, x + arg())
        elif final == 'D':
            self._move(y, x - arg())
        elif final == 'E':
            self._move(min(y + arg(), self.bottom), 0)
        elif final == 'F':
            self._move(max(y - arg(), self.top), 0)
        elif final in 'G`':
            self._move(y, arg() - 1)
        elif final in 'Hf':
            self._move(arg(0) - 1, arg(1) - 1)
        elif final == 'd':
            self._move(arg() - 1, x)
        elif final == 'J':
            mode = params[0] if params and params[0] else 0
            if mode == 0:
                self._erase(y, x, self.cols)
                for r in range(y + 1, self.rows):
                    self._erase(r, 0, self.cols)
            elif mode == 1:
                for r in range(y):
                    self._erase(r, 0, self.cols)
                self._erase(y, 0, x + 1)
            elif mode in (2, 3):
                for r in range(self.rows):
                    self._erase(r, 0, self.cols)
            self.pending_wrap = False
        elif final == 'K':
            mode = params[0] if params and params[0] else 0
            lo, hi = {0: (x, self.cols), 1: (0, x + 1), 2: (0, self.cols)}.get(mode, (x, x))
            self._erase(y, lo, hi)
            self.pending_wrap = False
        elif final == 'X':
            self._erase(y, x, min(self.cols, x + arg()))
            self.pending_wrap = False
        elif final == '@':
            row = self.grid[y]
            n = min(arg(), self.cols - x)
            row[x:] = ([self._erased()] * n + row[x:])[:self.cols - x]
            self.pending_wrap = False
        elif final == 'P':
            row = self.grid[y]
            n = min(arg(), self.cols - x)
            row[x:] = row[x + n:] + [self._erased()] * n
            self.pending_wrap = False
        elif final in 'LM':
            if self.top <= y <= self.bottom:
                n = min(arg(), self.bottom - y + 1)
                (self._scroll_down if final == 'L' else self._scroll_up)(y, self.bottom, n)
                self._move(y, 0)
        elif final == 'S':
            self._scroll_up(self.top, self.bottom, arg())
        elif final == 'T':
            self._scroll_down(self.top, self.bottom, arg())
        elif final == 'b':
            if self.last_graphic is not None:
                for _ in range(arg()):
                    self._print(self.last_graphic)
        elif final == 'm':
            self._sgr(params)
        elif final == 'r':
            top, bottom = arg(0) - 1, arg(1, self.rows) - 1
            if top < bottom <= self.rows - 1:
                self.top, self.bottom = top, bottom
                self._move(0, 0)
        elif final == 'g':
            mode = params[0] if params and params[0] else 0
            if mode == 0:
                self.tabs.discard(x)
            elif mode == 3:
                self.tabs.clear()
        elif final in 'hl':
            for p in params:
                if p != 4 or final == 'h':   # leaving insert mode changes nothing here
                    self._note('SM/RM %s' % p)
        elif final in 'nc':
            self.queries.append('CSI %s%s' % (body, final))
        elif final == 's':
            self._save_cursor()
        elif final == 'u':
            self._restore_cursor()
        elif final == 't':
            pass    # window operations: title stack, size reports; nothing on the screen
        else:
            self._note('CSI ' + final)

    def _csi_private(self, marker, params, final):
        if marker == '?' and final in 'hl':
            on = final == 'h'
            for p in params:
                if p == 1:
                    self.app_cursor = on
                elif p == 7:
                    self.autowrap = on
                elif p == 25:
                    self.cursor_visible = on
                elif p == 1049:
                    if on:
                        self._save_cursor()
                        self._switch_screen(True, clear=True)
                    else:
                        self._switch_screen(False, clear=False)
                        self._restore_cursor()
                elif p in (47, 1047):
                    if not on and p == 1047 and self.on_alt:
                        self.grid[:] = self._blank_grid(self.pen)
                    self._switch_screen(on, clear=False)
                elif p == 1048:
                    (self._save_cursor if on else self._restore_cursor)()
                elif p in (12, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004, 1034, 1036, 1039):
                    pass    # cursor blink, mouse, focus, paste, meta keys: nothing shown
                else:
                    self._note('DECSET %s' % p)
        elif marker in ('>', '?', '=') and final in 'cnm':
            if final == 'm':
                pass        # modifyOtherKeys and the like
            else:
                self.queries.append('CSI %s%s' % (marker, final))
        elif marker == '!' and final == 'p':
            self.pen, self.autowrap, self.top, self.bottom = DEFAULT_PEN, True, 0, self.rows - 1
            self.cursor_visible, self.app_cursor, self.app_keypad = True, False, False
            self.charsets, self.shift = ['B', 'B'], 0
        elif marker == ' ' and final == 'q':
            self.cursor_style = params[0] if params and params[0] else 0
        else:
            self._note('CSI %s%s' % (marker, final))

    def _sgr(self, params):
        fg, bg, attrs = self.pen
        params = params or [0]
        i = 0
        while i < len(params):
            p = params[i] or 0
            if p == 0:
                fg, bg, attrs = DEFAULT_PEN
            elif p in ATTR_ON:
                attrs |= ATTR_ON[p]
            elif p in ATTR_OFF:
                attrs &= ~ATTR_OFF[p]
            elif 30 <= p <= 37:
                fg = p - 30
            elif 40 <= p <= 47:
                bg = p - 40
            elif 90 <= p <= 97:
                fg = p - 90 + 8
            elif 100 <= p <= 107:
                bg = p - 100 + 8
            elif p == 39:
                fg = None
            elif p == 49:
                bg = None
            elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                if p == 38:
                    fg = params[i + 2]
                else:
                    bg = params[i + 2]
                i += 2
            elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                rgb = ('rgb',) + tuple(params[i + 2:i + 5])
                if p == 38:
                    fg = rgb
                else:
                    bg = rgb
                i += 4
            else:
                self._note('SGR %s' % p)
            i += 1
        self.pen = (fg, bg, attrs)
