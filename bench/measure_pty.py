#!/usr/bin/env python3
"""measure_pty.py - doduv beside dialog, whiptail and a plain ncursesw menu, each in an
80x25 pseudo-terminal (TERM=xterm-256color, C.UTF-8), in interleaved rounds.

usage: bench/measure_pty.py [--runs N] [--warmup N] [--out DIR] [--instructions] path/to/doduv
(bench/self_test.py checks the tool's own parts.)

Each round runs every case once, in a new random order:
  dialog, whiptail, plain   a four-entry menu; Down three times, then Enter
  doduv-menu                Down three times on the main menu
  doduv-defaults            Right on "Sort Files By" of the default settings editor
  doduv-colors              Right on "Border" of the colour editor
  doduv-picker              Right in the colour picker
and prints medians of: first-frame bytes and start-to-first-frame time, bytes of the
measured key's response beside its replay minimum (least_bytes.py), CPU per key, peak
resident memory and write() calls per key response, then the targets they are judged by.
--instructions adds instruction counts under valgrind (start to exit, and per key).

Everything it makes (the plain menu's binary, a settings file, raw bytes of one round,
runs.json, summary.txt) goes to DIR, by default a new directory under $TMPDIR or /tmp.
"""
import sys

sys.dont_write_bytecode = True   # nothing of this tool lands in the source tree

import argparse  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import random  # noqa: E402
import shutil  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import least_bytes  # noqa: E402
import pty_run  # noqa: E402

MENU = ['--backtitle', 'Configuration editor', '--title', 'Main menu',
        '--menu', 'Choose an option:', '12', '44', '4',
        '1', 'Colours', '2', 'Keys', '3', 'Layout', '4', 'Save and exit']


class Case:
    def __init__(self, name, argv, keys, measured, exit_keys, shows, back):
        self.name, self.argv, self.keys = name, argv, keys
        self.measured, self.exit_keys = measured, exit_keys
        self.shows = shows      # text on the screen before the measured key
        self.back = back        # the key that undoes the measured one (dialog's menu does not wrap)

    @property
    def key(self):
        return self.keys[self.measured]


def cases(doduv, plain):
    out = [Case(name, argv, ['down'] * 3, 0, ['enter'], 'Colours', 'up') for name, argv in
           (('dialog', [shutil.which('dialog')] + MENU), ('whiptail', [shutil.which('whiptail')] + MENU))]
    if plain:
        out.append(Case('plain', [plain], ['down'] * 3, 0, ['enter'], 'Colours', 'up'))
    out += [
        Case('doduv-menu', [doduv], ['down'] * 3, 0, ['esc', 'n'], 'Main Menu', 'up'),
        Case('doduv-defaults', [doduv], ['enter'] + ['down'] * 4 + ['right'], 5,
             ['esc', 'esc', 'n'], 'Sort Files By', 'left'),
        Case('doduv-colors', [doduv], ['down', 'enter', 'right'], 2, ['esc', 'esc', 'n'], 'Border', 'left'),
        Case('doduv-picker', [doduv], ['down', 'down', 'enter', 'right', 'enter', 'e', 'x', 'e', 'right'],
             8, ['enter', 'esc', 'esc', 'n'], 'Select Color', 'left'),
    ]
    return out


def build_plain(out):
    """The plain ncursesw menu, built into out; None (with the reason) when it cannot be."""
    cc = shutil.which('cc') or shutil.which('gcc')
    if not cc:
        return None, 'no C compiler'
    binary = os.path.join(out, 'plain_menu')
    r = subprocess.run([cc, '-O2', '-o', binary, os.path.join(HERE, 'plain_menu.c'), '-lncursesw'],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return None, 'plain_menu.c does not build: ' + r.stderr.strip().splitlines()[-1]
    return binary, None


def settings_dir(doduv, out, env):
    """A directory holding a VX.CFG that doduv made itself (its notice waits for a key)."""
    where = os.path.join(out, 'cfg')
    os.makedirs(where, exist_ok=True)
    if not os.path.exists(os.path.join(where, 'VX.CFG')):
        r = pty_run.measure([doduv], env, where, ['space'], ['esc', 'n'])
        if r['status'] != 0 or not os.path.exists(os.path.join(where, 'VX.CFG')):
            sys.exit('measure_pty.py: doduv did not make VX.CFG in %s (exit %s)' % (where, r['status']))
    return where


def check_case(case, run):
    """Each case measures what it says: the screen it names, a key that is answered."""
    model = run['models'][case.measured]
    if case.shows not in model.screen_text():
        sys.exit('measure_pty.py: %s: %r is not on the screen before the measured key:\n%s'
                 % (case.name, case.shows, model.screen_text()))
    if not run['keys'][case.measured]['bytes']:
        sys.exit('measure_pty.py: %s: %s was not answered' % (case.name, case.key))


def save_raw(raw, case, r):
    with open(os.path.join(raw, case.name + '.frame.bin'), 'wb') as f:
        f.write(r['frame'])
    for i, k in enumerate(r['keys']):
        with open(os.path.join(raw, '%s.key%d.bin' % (case.name, i)), 'wb') as f:
            f.write(k['bytes'])


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def run_rounds(all_cases, env, cwd, runs, warmup, raw):
    """Returns {case: [run, ...]} without the models, and {case: models of one run}."""
    results = {c.name: [] for c in all_cases}
    models = {}
    order = list(all_cases)
    for i in range(warmup + runs):
        random.shuffle(order)
        for case in order:
            r = pty_run.measure(case.argv, env, cwd, case.keys, case.exit_keys)
            if i < warmup:
                continue
            if case.name not in models:
                check_case(case, r)
                models[case.name] = r['models']
                save_raw(raw, case, r)
            del r['models']
            results[case.name].append(r)
        print('round %d/%d' % (i + 1, warmup + runs), file=sys.stderr, end='\r')
    print(file=sys.stderr)
    return results, models


def figures(case, runs, models):
    """Medians and byte counts of one case."""
    m = case.measured
    measured = [r['keys'][m] for r in runs]
    frames = {r['frame'] for r in runs}
    keys = {k['bytes'] for k in measured}
    f = {
        'start_ms': median(r['start_ms'] for r in runs),
        'frame_bytes': len(runs[0]['frame']),
        'frame_bytes_vary': len({len(x) for x in frames}) > 1,
        'key': case.key,
        'key_bytes': len(measured[0]['bytes']),
        'key_bytes_vary': len({len(x) for x in keys}) > 1,
        'key_cpu_us': median(r['keys'][j]['cpu_us'] for r in runs for j in range(m, len(r['keys']))
                             if r['keys'][j]['key'] == case.key),
        'hwm_kb': median(r['hwm_kb'] for r in runs),
        'writes': sorted({k['writes'] for r in runs for k in r['keys']}),
        'status': sorted({r['status'] for r in runs}),
        'unknown': runs[0]['unknown'],
    }
    ms = models[case.name]
    f['key_least'] = len(least_bytes.cheapest(ms[m], ms[m + 1]))
    f['key_exact'] = len(least_bytes.cheapest(ms[m], ms[m + 1], seen=least_bytes.exact))
    f['frame_least'] = len(least_bytes.first_frame(ms[0]))
    f['frame_exact'] = len(least_bytes.first_frame(ms[0], seen=least_bytes.exact))
    return f


def instructions(case, env, cwd, out, pairs=5):
    """Instructions (valgrind's Ir) from start to exit with the keys before the measured
    one, and per key from that many pairs more of the measured key and its opposite."""
    def count(keys, tag):
        stem = os.path.join(out, 'valgrind', '%s.%s' % (case.name, tag))
        argv = ['valgrind', '--tool=cachegrind', '--cache-sim=no', '--vgdb=no',
                '--cachegrind-out-file=' + stem + '.out', '--log-file=' + stem + '.log'] + case.argv
        r = pty_run.measure(argv, env, cwd, keys, case.exit_keys, quiet_s=0.2, timeout_s=120, name=case.name)
        if not all(k['bytes'] for k in r['keys']):
            sys.exit('measure_pty.py: %s under valgrind did not answer every key' % case.name)
        if r['status'] != 0:
            sys.exit('measure_pty.py: %s under valgrind ended with %s (see %s.log)' % (case.name, r['status'], stem))
        with open(stem + '.out') as f:
            for line in f:
                if line.startswith('summary:'):
                    return int(line.split()[1])
        sys.exit('measure_pty.py: no instruction count in %s.out' % stem)
    os.makedirs(os.path.join(out, 'valgrind'), exist_ok=True)
    prefix = case.keys[:case.measured]
    base = count(prefix, 'base')
    more = count(prefix + [case.key, case.back] * pairs, 'keys')
    return {'total': base, 'per_key': (more - base) / (2 * pairs)}


def ratio_row(what, value, reference, limit, fmt='%.0f'):
    ratio = value / reference
    verdict = 'met' if ratio <= limit + 1e-9 else 'MISSED'
    return '| %s | %s | %s | %.2f | %.2f | %s |' % (what, fmt % value, fmt % reference, ratio, limit, verdict)


def report(all_cases, f, peers, runs, ins):
    lines = ['Medians of %d interleaved rounds in 80x25 ptys (TERM=xterm-256color, C.UTF-8).' % runs, '',
             '| case | start ms | frame B | min | exact min | key | key B | min | exact min | CPU/key us '
             '| peak RSS kB | writes per key | exit |',
             '|---|---|---|---|---|---|---|---|---|---|---|---|---|']
    for name, x in f.items():
        lines.append('| %s | %.2f | %d%s | %d | %d | %s | %d%s | %d | %d | %.1f | %d | %s | %s |' % (
            name, x['start_ms'], x['frame_bytes'], '*' if x['frame_bytes_vary'] else '', x['frame_least'],
            x['frame_exact'], x['key'], x['key_bytes'], '*' if x['key_bytes_vary'] else '', x['key_least'],
            x['key_exact'], x['key_cpu_us'],
            x['hwm_kb'], ','.join(map(str, x['writes'])), ','.join(map(str, x['status']))))
    if any(x['frame_bytes_vary'] or x['key_bytes_vary'] for x in f.values()):
        lines.append('(* the byte count differs between runs; the figure is that of the first)')
    menu = f['doduv-menu']
    doduv = [x for n, x in f.items() if n.startswith('doduv-')]
    lines += ['', '| target | doduv | reference | ratio | limit | |', '|---|---|---|---|---|---|',
              ratio_row('first frame bytes / replay minimum', menu['frame_bytes'], menu['frame_least'], 1.10)]
    for name, x in f.items():
        if name.startswith('doduv-'):
            lines.append(ratio_row('%s: %s, bytes / replay minimum' % (name, x['key']), x['key_bytes'],
                                   x['key_least'], 1.20))
    start = median(r['start_ms'] for n in f if n.startswith('doduv-') for r in peers[n])
    # Time and instructions are judged against the cheaper of the two references.
    fast = min(('dialog', 'whiptail'), key=lambda p: f[p]['start_ms'])
    lines.append(ratio_row('start to first frame, ms / %s' % fast, start, f[fast]['start_ms'], 1.0, '%.2f'))
    cheap = min(('dialog', 'whiptail'), key=lambda p: f[p]['key_cpu_us'])
    for name, x in f.items():
        if name.startswith('doduv-'):
            lines.append(ratio_row('%s: CPU per %s, us / %s' % (name, x['key'], cheap), x['key_cpu_us'],
                                   f[cheap]['key_cpu_us'], 1.0, '%.1f'))
    lines.append(ratio_row('peak resident memory, kB / dialog', max(x['hwm_kb'] for x in doduv),
                           f['dialog']['hwm_kb'], 1.0))
    writes = sorted({w for x in doduv for w in x['writes']})
    lines.append('| write() calls per key response | %s | | | 1 | %s |' % (
        ','.join(map(str, writes)), 'met' if writes == [1] else 'MISSED'))
    if ins:
        least = min(('dialog', 'whiptail'), key=lambda p: ins[p]['total'])
        lines.append(ratio_row('instructions start to exit, M / %s' % least, ins['doduv-menu']['total'] / 1e6,
                               ins[least]['total'] / 1e6, 1.0, '%.2f'))
        least = min(('dialog', 'whiptail'), key=lambda p: ins[p]['per_key'])
        for c in all_cases:
            if c.name.startswith('doduv-'):
                lines.append(ratio_row('%s: instructions per %s/%s, k / %s' % (c.name, c.key, c.back, least),
                                       ins[c.name]['per_key'] / 1e3, ins[least]['per_key'] / 1e3, 1.0, '%.1f'))
    lines.append('')
    lines.append('doduv start-up: median over all %d doduv runs; peak RSS: the largest of the four '
                 'doduv cases.' % sum(len(peers[n]) for n in f if n.startswith('doduv-')))
    if ins:
        lines += ['', 'Instructions (valgrind --tool=cachegrind, Ir): start to exit with the keys before '
                  'the measured one, and per key the mean of five more pairs of it and its opposite.', '',
                  '| case | start to exit | per key | keys |', '|---|---|---|---|']
        for c in all_cases:
            x = ins[c.name]
            lines.append('| %s | %.2f M | %.1f k | %s/%s |' % (c.name, x['total'] / 1e6, x['per_key'] / 1e3,
                                                             c.key, c.back))
    return '\n'.join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('doduv')
    ap.add_argument('--runs', type=int, default=31)
    ap.add_argument('--warmup', type=int, default=2)
    ap.add_argument('--out', help='directory for everything the tool makes (default: a new one under $TMPDIR)')
    ap.add_argument('--instructions', action='store_true', help='also count instructions under valgrind')
    a = ap.parse_args()
    doduv = os.path.abspath(a.doduv)
    if not os.access(doduv, os.X_OK):
        sys.exit('measure_pty.py: %s is not an executable' % doduv)
    for tool in ('dialog', 'whiptail') + (('valgrind',) if a.instructions else ()):
        if shutil.which(tool) is None:
            sys.exit('measure_pty.py: %s is not installed (Debian package %s)' % (tool, tool))
    tmp = os.environ.get('TMPDIR') or '/tmp'
    out = os.path.abspath(a.out) if a.out else tempfile.mkdtemp(prefix='doduv-pty-', dir=tmp)
    raw = os.path.join(out, 'raw')
    os.makedirs(raw, exist_ok=True)
    env = pty_run.plain_env(tmp)
    plain, why = build_plain(out)
    if why:
        print('measure_pty.py: no plain ncursesw peer: %s' % why, file=sys.stderr)
    cwd = settings_dir(doduv, out, env)
    all_cases = cases(doduv, plain)
    runs, models = run_rounds(all_cases, env, cwd, a.runs, a.warmup, raw)
    f = {c.name: figures(c, runs[c.name], models) for c in all_cases}
    ins = {c.name: instructions(c, env, cwd, out) for c in all_cases} if a.instructions else None
    text = report(all_cases, f, runs, a.runs, ins)
    with open(os.path.join(out, 'runs.json'), 'w') as fp:
        json.dump({n: [{k: v for k, v in r.items() if k != 'frame'} for r in rs] for n, rs in runs.items()},
                  fp, indent=1, default=lambda b: b.hex())
    with open(os.path.join(out, 'summary.txt'), 'w') as fp:
        fp.write(text + '\n')
    print(text)
    print('\n(raw bytes of one round, runs.json and summary.txt in %s)' % out)
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except (pty_run.RunError, least_bytes.EncodingError) as e:
        sys.exit('measure_pty.py: %s' % e)
