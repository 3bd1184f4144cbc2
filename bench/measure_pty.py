#!/usr/bin/env python3
"""measure_pty.py - doduv against dialog and whiptail in 80x25 pseudo-terminals.

Runs, interleaved in a random order each round (bench/pty/ttybench.py), the peers
dialog, whiptail and a plain ncursesw program, and doduv on four cases:
  menu      Down on the main menu (three times)
  defaults  Right on "Sort Files By" of the default settings editor
  colors    Right on "Border" of the colour editor
  picker    Right in the colour picker
then prints every figure the performance targets are judged by, as a ratio:
  frame bytes / replay minimum           (bench/pty/physical.py)    <= 1.10
  bytes of the key / replay minimum      for each case              <= 1.20
  start-up time / dialog's                                          <= 1.00
  CPU per key / whiptail's                                          <= 1.00
  peak resident memory / dialog's                                   <= 1.00
  write() calls per key response                                    == 1

usage: bench/measure_pty.py [--runs N] [--out DIR] path/to/doduv
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PTY = os.path.join(HERE, 'pty')
sys.path.insert(0, PTY)
import ttybench  # noqa: E402
import physical  # noqa: E402
from vt import Screen  # noqa: E402

MENU = ['--backtitle', 'Configuration editor', '--title', 'Main menu',
        '--menu', 'Choose an option:', '12', '44', '4',
        '1', 'Colours', '2', 'Keys', '3', 'Layout', '4', 'Save and exit']

# name: (keys, index of the key measured, exit keys)
CASES = {
    'menu': (['down', 'down', 'down'], 0, ['esc', 'n']),
    'defaults': (['enter', 'down', 'down', 'down', 'down', 'right'], 5, ['esc', 'esc', 'n']),
    'colors': (['down', 'enter', 'right'], 2, ['esc', 'esc', 'n']),
    'picker': (['down', 'down', 'enter', 'right', 'enter', 'e', 'x', 'e', 'right'], 8,
               ['enter', 'esc', 'esc', 'n']),
}


def replay_minimum(frame, responses, measured):
    """bytes of the cheapest encoding of key response `measured`, after the frame and the
    responses before it, and the cells it changed"""
    s = Screen(25, 80)
    s.feed(frame)
    for r in responses[:measured]:
        s.feed(r)
    before = s.snapshot()
    s.feed(responses[measured])
    after = s.snapshot()
    changed = sum(not physical.same_visual(after[r][c], before[r][c]) for r in range(25) for c in range(80))
    return physical.blen(physical.encode(after, before, 'utf8')), changed


def frame_minimum(frame):
    s = Screen(25, 80)
    s.feed(frame)
    seq, _ = physical.best_full_frame(s.snapshot(), 'utf8')
    return physical.blen(seq) + physical.SETUP_BYTES


def median(runs, get):
    v = [x for x in (get(r) for r in runs) if x is not None]
    return statistics.median(v) if v else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('binary')
    ap.add_argument('--runs', type=int, default=31)
    ap.add_argument('--warmup', type=int, default=2)
    ap.add_argument('--out', help='keep raw bytes and all runs (suite.json) here')
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    for tool in ('dialog', 'whiptail'):
        if shutil.which(tool) is None:
            sys.exit('measure_pty.py: %s is not installed (Debian package %s)' % (tool, tool))
    subprocess.run(['make', '-s', '-C', os.path.join(PTY, 'src')], check=True)

    work = tempfile.mkdtemp(prefix='doduv-pty-')
    out = a.out or os.path.join(work, 'results')
    os.makedirs(out, exist_ok=True)
    env = ttybench.default_env({'PATH': '/usr/bin:/bin'})
    # A settings file of its own, made by the program itself (its notice waits for a key).
    os.chdir(work)
    ttybench.run_once([binary], env, keys=['space'], exit_keys=['esc', 'n'])
    if not os.path.exists(os.path.join(work, 'VX.CFG')):
        sys.exit('measure_pty.py: doduv did not create VX.CFG in %s' % work)

    peers = {'dialog': (['dialog'] + MENU, ['down'] * 3, ['enter']),
             'whiptail': (['whiptail'] + MENU, ['down'] * 3, ['enter']),
             'minimal': ([os.path.join(PTY, 'bin', 'minimal')], ['down'] * 3, ['enter'])}
    for name, (keys, _, exit_keys) in CASES.items():
        peers['doduv-' + name] = ([binary], keys, exit_keys)
    results = {n: [] for n in peers}
    order = list(peers)
    for i in range(a.warmup + a.runs):
        random.shuffle(order)
        for n in order:
            argv, keys, exit_keys = peers[n]
            save = os.path.join(out, n) if i == a.warmup else None
            r = ttybench.run_once(argv, env, keys=keys, exit_keys=exit_keys, save_prefix=save)
            if i >= a.warmup:
                results[n].append(r)
        print('round %d/%d' % (i + 1, a.warmup + a.runs), file=sys.stderr, end='\r')
    print(file=sys.stderr)
    with open(os.path.join(out, 'suite.json'), 'w') as f:
        json.dump(results, f, indent=1)
    ttybench.print_table(results)

    def raw(name, part):
        with open(os.path.join(out, '%s.%s.bin' % (name, part)), 'rb') as f:
            return f.read()

    rows = []

    def row(what, value, base, limit, note=''):
        ratio = value / base
        rows.append((what, value, base, ratio, limit, ratio <= limit + 1e-9, note))

    menu = results['doduv-menu']
    frame = raw('doduv-menu', 'frame')
    row('first frame bytes / replay minimum', len(frame), frame_minimum(frame), 1.10)
    for name, (keys, measured, _) in CASES.items():
        responses = [raw('doduv-' + name, 'key%d' % k) for k in range(len(keys))]
        front = raw('doduv-' + name, 'frame')
        least, changed = replay_minimum(front, responses, measured)
        row('%s: bytes of %s / replay minimum' % (name, keys[measured]), len(responses[measured]), least, 1.20,
            '%d cells changed' % changed)
    row('start to first frame / dialog (ms)', median(menu, lambda r: r['start_ms']),
        median(results['dialog'], lambda r: r['start_ms']), 1.0)
    row('CPU per key / whiptail (us)', median(menu, lambda r: ttybench._kmed(r, 'cpu_us')),
        median(results['whiptail'], lambda r: ttybench._kmed(r, 'cpu_us')), 1.0)
    row('peak RSS / dialog (kB)', max(median(results['doduv-' + n], lambda r: r.get('hwm_kb')) for n in CASES),
        median(results['dialog'], lambda r: r.get('hwm_kb')), 1.0, 'largest of the four cases')
    writes = [k.get('writes') for n in CASES for r in results['doduv-' + n] for k in r['keys']]
    print()
    print('%-44s %10s %10s %7s %7s' % ('target', 'doduv', 'base', 'ratio', 'limit'))
    for what, value, base, ratio, limit, ok, note in rows:
        print('%-44s %10.1f %10.1f %7.2f %7.2f  %s %s' % (what, value, base, ratio, limit, 'ok' if ok else 'MISSED', note))
    one = all(w == 1 for w in writes)
    print('%-44s %10s %10s %7s %7s  %s' % ('write() calls per key response', '%d-%d' % (min(writes), max(writes)),
                                           '', '', '1', 'ok' if one else 'MISSED'))
    print('(medians over %d interleaved runs; raw bytes of one run and suite.json in %s)' % (a.runs, out))
    return 0 if one and all(r[5] for r in rows) else 1


if __name__ == '__main__':
    sys.exit(main())
