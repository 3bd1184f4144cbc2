#!/usr/bin/env python3
"""Checks of measure_pty.py's own parts (`bench/self_test.py`): the terminal
model against sequences whose effect xterm documents, the replay minimum against changes
whose cheapest encoding is known by hand and against random screens (every result must
replay to its target), and the pty harness against a scripted child whose output, write
calls and waiting are known. Writes only under $TMPDIR."""
import os
import random
import shutil
import sys
import tempfile

import least_bytes
import measure_pty
import pty_run
from term_model import BLINK, BOLD, DEFAULT_PEN, DIM, REVERSE, Terminal, look

failures = []
checks = 0


def check(what, got, want):
    global checks
    checks += 1
    if got != want:
        failures.append('%s: got %r, want %r' % (what, got, want))


def fed(*chunks, rows=25, cols=80):
    t = Terminal(rows, cols)
    for c in chunks:
        t.feed(c.encode() if isinstance(c, str) else c)
    return t


def model_checks():
    t = fed('ab')
    check('text advances the cursor', (t.text(0)[:2], t.y, t.x), ('ab', 0, 2))
    t = fed('\x1b[25;80HX')
    check('the last column leaves the wrap pending', (t.y, t.x, t.pending_wrap), (24, 79, True))
    t.feed(b'Y')
    check('a pending wrap on the last row scrolls', (t.text(23)[79], t.text(24)[0], t.scrolls), ('X', 'Y', 1))
    t = fed('\x1b[44m\x1b[2J')
    check('ED 2 erases in the current background', {c[1] for row in t.grid for c in row}, {(None, 4, 0)})
    t = fed('\x1b[31;44;1mA\x1b[;32mB')
    check('an empty first SGR parameter resets', (t.grid[0][0][1], t.grid[0][1][1]), ((1, 4, BOLD), (2, None, 0)))
    t = fed('\x1b[3;5H\x1b[42;5mxyz\x1b[3;5H\x1b[2X')
    check('ECH erases without attributes and leaves the cursor',
          (t.grid[2][4], t.grid[2][6][0], t.x), ((' ', (None, 2, 0)), 'z', 4))
    t = fed('\x1b(0q\x1b(Bq\x1b)0\x0eq\x0fq')
    check('line drawing through G0 and G1', t.text(0)[:4], '─q─q')
    t = fed('\tX\x1b[3g\x1b[H\tY')
    check('tab stops every 8, cleared by TBC', (t.text(0)[8], t.text(0)[79]), ('X', 'Y'))
    t = fed('main\x1b[?1049h')
    check('1049 switches to a cleared screen', (t.on_alt, t.text(0)[:4]), (True, '    '))
    t.feed(b'alt\x1b[?1049l')
    check('1049 switches back with the cursor', (t.text(0)[:4], t.y, t.x), ('main', 0, 4))
    t = fed('\x1b[?1h\x1b=\x1b[?25l')
    check('key modes and the cursor', (t.app_cursor, t.app_keypad, t.cursor_visible), (True, True, False))
    t = fed(b'\xe2\x96', b'\x92')
    check('UTF-8 split across reads', t.text(0)[0], '▒')
    t = fed('\x1b[5i\x1b[?9999h')
    check('unknown sequences are counted', sorted(t.unknown), ['CSI i', 'DECSET 9999'])
    t = fed('\x1b[5;20r\x1b[20;1H\n')
    check('LF at the bottom margin scrolls the region only', (t.y, t.scrolls), (19, 1))
    check('a blank shows only its background', look((' ', (3, 4, BLINK))), look((' ', (None, 4, 0))))
    check('reverse swaps the colours', look(('x', (1, 2, REVERSE))), look(('x', (2, 1, 0))))


def known_minima():
    blank = Terminal()
    for what, draw, want in [
        ('one cell at the cursor', 'a', b'a'),
        ('one cell five columns on', '\x1b[1;6Ha', b'\x1b[5Ca'),
        ('a row of blue blanks', '\x1b[3;1H\x1b[44m\x1b[K', b'\x1b[44m\n\n\x1b[K'),
        ('a cell at the next tab stop', '\x1b[1;9Hz', b'\tz'),
        ('no change', '', b''),
    ]:
        after = blank.copy()
        after.feed(draw.encode())
        check('minimum of ' + what, len(least_bytes.cheapest(blank, after)), len(want))
    hidden = fed('\x1b[?25l')
    after = hidden.copy()
    after.feed(b'\x1b[3;1H\x1b[30;44m' + b' ' * 80)
    check('black-on-blue blanks: erased as seen', len(least_bytes.cheapest(hidden, after)), 10)
    check('black-on-blue blanks: written when exact',
          len(least_bytes.cheapest(hidden, after, seen=least_bytes.exact)), 90)
    moved = hidden.copy()
    moved.feed(b'\x1b[3;20H')
    check('a hidden cursor moved: nothing to send', least_bytes.cheapest(hidden, moved), b'')
    check('a hidden cursor moved, placed', least_bytes.cheapest(hidden, moved, placed=True), b'\x1b[3;20H')
    moved.feed(b'x')
    check('a cell, the hidden cursor placed after it',
          len(least_bytes.cheapest(hidden, moved, placed=True)), len(b'\x1b[3;20Hx'))
    red = fed('\x1b[31mx')
    after = red.copy()
    after.feed(b'y')
    check('the pen left by the last output is kept', least_bytes.cheapest(red, after), b'y')
    check('a wrong encoding is caught', bool(least_bytes.differences(blank, after, b'x')), True)
    check('sgr: incremental', least_bytes.sgr((1, 4, 0), (1, 6, 0)), '\x1b[46m')
    check('sgr: from reset', least_bytes.sgr((1, 4, BOLD | BLINK), (2, None, 0)), '\x1b[;32m')
    check('sgr: bold off keeps dim', least_bytes.sgr((1, 4, BOLD | DIM), (1, 4, DIM)), '\x1b[22;2m')


def random_screen(rng, t, ops):
    glyphs = ['a', 'B', ' ', '▒', '─', '█', '║']
    out = []
    for _ in range(ops):
        k = rng.random()
        if k < 0.3:
            out.append('\x1b[%d;%dH' % (rng.randrange(1, 26), rng.randrange(1, 81)))
        elif k < 0.55:
            out.append('\x1b[%s%d;%dm' % (rng.choice(['', '0;', '5;', '1;', '7;']), rng.choice([30, 31, 37, 92, 97]),
                                         rng.choice([40, 41, 44, 47, 103])))
        elif k < 0.65:
            out.append('\x1b[%dX' % rng.randrange(1, 30))
        elif k < 0.7:
            out.append('\x1b[K')
        else:
            out.append(''.join(rng.choice(glyphs) for _ in range(rng.randrange(1, 40))))
    data = ''.join(out).encode()
    t.feed(data)
    return data


def writer_style(rng, t):
    """A change the way a screen writer sends one: rows top to bottom, runs left to right,
    each a cursor move, a pen and text. The minimum may never cost more than it."""
    glyphs = ['a', 'B', ' ', '▒', '─', '█']
    out = []
    for y in sorted(rng.sample(range(25), rng.randrange(1, 6))):
        x = 0
        for _ in range(rng.randrange(1, 4)):
            x += rng.randrange(0, 20)
            n = rng.randrange(1, 25)
            if x + n > 80:
                break
            out.append('\x1b[%d;%dH\x1b[0;%d;%dm' % (y + 1, x + 1, rng.choice([30, 31, 97]), rng.choice([40, 44, 47])))
            out.append(''.join(rng.choice(glyphs) for _ in range(n)))
            x += n
    data = ''.join(out).encode()
    t.feed(data)
    return data


def random_minima(count=40):
    rng = random.Random(11)
    for i in range(count):
        before = Terminal()
        before.feed(b'\x1b[?1049h\x1b[?25l')
        random_screen(rng, before, 60)
        after = before.copy()
        random_screen(rng, after, rng.choice([3, 10, 80]))
        best = least_bytes.cheapest(before, after)     # raises unless it replays to `after`
        naive = sum(len(least_bytes.cup(y, 0)) + sum(len(least_bytes.sgr(DEFAULT_PEN, c[1])) + len(c[0].encode())
                                                     for c in after.grid[y])
                    for y in range(25) if after.looks()[y] != before.looks()[y])
        check('random change %d: no dearer than rewriting its rows' % i, len(best) <= naive, True)
        after = before.copy()
        sent = writer_style(rng, after)
        check('writer-style change %d: no dearer than the writer' % i,
              len(least_bytes.cheapest(before, after)) <= len(sent), True)
    frame = Terminal()
    random_screen(rng, frame, 200)
    least_bytes.first_frame(frame)


CHILD = r'''
import os, sys, time, tty
leader = os.getsid(0) == os.getpid() and os.tcgetpgrp(0) == os.getpgrp()
tty.setraw(0)
os.write(1, b'ctty ' if leader else b'no ctty ')
os.write(1, b'frame-1 ')
time.sleep(0.15)
os.write(1, b'\x1b[?1hframe-2')
key = os.read(0, 16)
os.write(1, b'<')
os.write(1, key.hex().encode() + b'>')
os.read(0, 16)
sys.exit(3)
'''


def accounting_checks(tmp):
    """How measure_pty.py divides a run's instructions and counts system calls."""
    parts = [1, 10, 100, 1000, 10000, 100000]      # a dump after each of five key reads, then the end
    costs = measure_pty.key_costs(['down', 'x'], ['esc', 'n'], parts)
    check('key costs: an extended key is two reads, its response ends with the next key read',
          (costs['frame'], costs['keys'], costs['rest'], costs['total']), (1, [110, 1000], 110000, 111111))
    try:
        measure_pty.key_costs(['down'], ['esc', 'n'], parts)
        check('key costs: a dump count that does not fit the keys is an error', False, True)
    except ValueError:
        check('key costs: a dump count that does not fit the keys is an error', True, True)
    stem = os.path.join(tmp, 'run')
    for suffix, n in (('.out.1', 5), ('.out.2', 7), ('.out.10', 11), ('.out', 13)):
        with open(stem + suffix, 'w') as f:
            f.write('events: Ir\nsummary: %d\ntotals: %d\n' % (n, n))
    for n in range(3, 10):
        with open(stem + '.out.%d' % n, 'w') as f:
            f.write('totals: 0\n')
    check('callgrind parts: the dumps in numeric order, then the end', measure_pty.callgrind_parts(stem),
          [5, 7, 0, 0, 0, 0, 0, 0, 0, 11, 13])
    trace = ['1.000 execve("/bin/x", ["x"], 0x1 /* 3 vars */) = 0\n', '1.500 openat(AT_FDCWD, "a", O_RDONLY) = 3\n',
             '2.000 read(0, "\\33[B", 16) = 3\n', '+++ exited with 0 +++\n', '3.000 write(1, "x", 1) = 1\n']
    check('system calls: those started before the key, less the one it waited in',
          measure_pty.trace_calls(trace, 2.5), 2)
    for case in measure_pty.DODUV_SCREENS:
        name, prefix, key, back, exit_keys = case[:5]
        for k in prefix + [key] + ([back] if back else []) + exit_keys:
            pty_run.key_bytes(k, False)     # raises on a key name the harness cannot send
        check('%s: the run ends with N on the quit prompt' % name, exit_keys[-1], 'n')


# Takes a key with whatever follows it within 10 ms, as a program waits after an Escape for
# the rest of a key: two keys sent close together would be one.
CHILD_APART = r'''
import os, select, sys, tty
tty.setraw(0)
os.write(1, b'frame')
while True:
    key = os.read(0, 16)
    if key == b'z':
        sys.exit(5)
    if select.select([0], [], [], 0.01)[0]:
        sys.exit(6)
    os.write(1, b'<' + key + b'>')
'''


def harness_checks(tmp):
    env = pty_run.plain_env(tmp)
    r = pty_run.measure([sys.executable, '-S', '-c', CHILD], env, tmp, ['down'], ['x'])
    check('controlling terminal, and a frame with a pause inside', r['frame'], b'ctty frame-1 \x1b[?1hframe-2')
    key = r['keys'][0]
    check('a cursor key after DECCKM, and its response', key['bytes'], b'<1b4f42>')
    check('write calls of one response', key['writes'], 2)
    check('exit status', r['status'], 3)
    r = pty_run.measure([sys.executable, '-S', '-c', CHILD_APART], env, tmp, ['down'], ['y', 'z'])
    check('exit keys: each but the last waits for its answer, so none arrive together', r['status'], 5)
    plain, why = measure_pty.build_plain(tmp)
    if why:
        print('self-test: the plain menu is not checked: ' + why)
        return
    r = pty_run.measure([plain], env, tmp, ['down', 'down'], ['enter'])
    check('the plain menu answers Down', all(k['bytes'] for k in r['keys']), True)
    check('the plain menu ends on Enter', r['status'], 0)
    check('the plain menu sends nothing the model does not know', r['unknown'], {})


def main():
    tmp = tempfile.mkdtemp(prefix='doduv-pty-check-', dir=os.environ.get('TMPDIR') or '/tmp')
    try:
        model_checks()
        known_minima()
        random_minima()
        accounting_checks(tmp)
        harness_checks(tmp)
    except least_bytes.EncodingError as e:
        failures.append(str(e))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print('FAIL: ' + f)
    print('self-test: %d checks, %d failed' % (checks, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
