#!/usr/bin/env python3
"""start_floor.py - how far doduv's start to first frame is from the floor of any program.

usage: bench/start_floor.py [--runs N] [--static-pie PATH] [--out DIR] path/to/doduv

bench/frame_floor.c does only what every full-screen program must: open the terminal, set
raw mode, write a frame and wait for a key. Built here twice, against the C library
dynamically and as a static PIE, it writes doduv's own first frame (taken from one run of
doduv). In interleaved rounds, as measure_pty.py runs its cases (the same harness, 80x25
pseudo-terminals, TERM=xterm-256color, C.UTF-8), each program starts, shows its frame and
is ended; the table gives the median start to first frame of each, and its ratio to
dialog's menu. Needs dialog and a C compiler.
"""
import sys

sys.dont_write_bytecode = True   # nothing of this tool lands in the source tree

import argparse  # noqa: E402
import os  # noqa: E402
import random  # noqa: E402
import shutil  # noqa: E402
import statistics  # noqa: E402
import tempfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import measure_pty  # noqa: E402
import pty_run  # noqa: E402


def build_floor(out):
    built = {}
    for name, flags in (('floor', []), ('floor-static', ['-static-pie'])):
        built[name], why = measure_pty.build_c(out, 'frame_floor.c', name, flags)
        if why:
            sys.exit('start_floor.py: %s%s' % (why, ' (as a static PIE)' if flags else ''))
    return built


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('doduv')
    ap.add_argument('--runs', type=int, default=31)
    ap.add_argument('--warmup', type=int, default=2)
    ap.add_argument('--static-pie', metavar='PATH', help='a DODUV_STATIC_PIE build, measured beside the first')
    ap.add_argument('--out', help='directory for what the tool makes (default: a new one under $TMPDIR)')
    a = ap.parse_args()
    if shutil.which('dialog') is None:
        sys.exit('start_floor.py: dialog is not installed')
    tmp = os.environ.get('TMPDIR') or '/tmp'
    out = os.path.abspath(a.out) if a.out else tempfile.mkdtemp(prefix='doduv-floor-', dir=tmp)
    os.makedirs(out, exist_ok=True)
    env = pty_run.plain_env(tmp)
    doduv = os.path.abspath(a.doduv)
    cwd = measure_pty.settings_dir(doduv, out, env)
    frame = os.path.join(out, 'frame.bin')
    with open(frame, 'wb') as f:
        f.write(pty_run.measure([doduv], env, cwd, [], measure_pty.TO_QUIT)['frame'])
    floors = build_floor(out)
    programs = {'dialog': ([shutil.which('dialog')] + measure_pty.MENU, ['enter']),
                'doduv': ([doduv], measure_pty.TO_QUIT),
                'floor': ([floors['floor'], frame], ['q']),
                'floor-static': ([floors['floor-static'], frame], ['q'])}
    if a.static_pie:
        programs['doduv-static'] = ([os.path.abspath(a.static_pie)], measure_pty.TO_QUIT)
    starts = {name: [] for name in programs}
    for r in range(a.warmup + a.runs):
        print('round %d/%d' % (r + 1, a.warmup + a.runs), end='\r', file=sys.stderr, flush=True)
        order = list(programs)
        random.shuffle(order)
        for name in order:
            argv, exit_keys = programs[name]
            result = pty_run.measure(argv, env, cwd, [], exit_keys, name=name)
            if result['status'] != 0:
                sys.exit('start_floor.py: %s ended with %s' % (name, result['status']))
            if r >= a.warmup:
                starts[name].append(result['start_ms'])
    print(file=sys.stderr)
    dialog = statistics.median(starts['dialog'])
    print('Medians of %d interleaved rounds: start to first frame.\n' % a.runs)
    print('| program | ms | / dialog |\n|---|---|---|')
    for name in sorted(programs, key=lambda n: statistics.median(starts[n])):
        ms = statistics.median(starts[name])
        print('| %s | %.2f | %.2f |' % (name, ms, ms / dialog))
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except pty_run.RunError as e:
        sys.exit('start_floor.py: %s' % e)
