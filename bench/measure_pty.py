#!/usr/bin/env python3
"""measure_pty.py - doduv beside dialog, whiptail and a plain ncursesw menu, each in an
80x25 pseudo-terminal (TERM=xterm-256color, C.UTF-8), in interleaved rounds.

usage: bench/measure_pty.py [--runs N] [--warmup N] [--out DIR] [--instructions]
                            [--static-pie PATH] [--only NAME,...] path/to/doduv
(bench/self_test.py checks the tool's own parts.)

Each round runs every case once, in a new random order:
  dialog, whiptail, plain   a four-entry menu; Down, Up, then Enter
  doduv: SCREEN             one key of one of doduv's screens and the key that undoes it
                            (DODUV_SCREENS below: the menu, the quit prompt, the three
                            editors, the grid, the edit field, the picker, the help
                            windows, and entering and leaving each screen)
  doduv-static: menu        with --static-pie, that build on the main menu
and prints medians of: first-frame bytes and start-to-first-frame time, the bytes of each
measured key's response beside the cheapest exact encoding (least_bytes.py), CPU per key,
peak resident memory and write() calls per key response; the system calls from exec to the
first frame (strace); then the goals they are judged by.
--instructions adds instruction counts under valgrind's callgrind: start to first frame,
start to exit, and per key for every case (for doduv one run per case, each key read
closing a callgrind dump, so every key is counted alone; for the peers the difference
between runs with and without more key pairs).

Everything it makes (the plain menu's binary, a settings file, raw bytes of one round,
traces, callgrind's files, runs.json, summary.txt) goes to DIR, by default a new directory
under $TMPDIR or /tmp.
"""
import sys

sys.dont_write_bytecode = True   # nothing of this tool lands in the source tree

import argparse  # noqa: E402
import glob  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import random  # noqa: E402
import shutil  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import least_bytes  # noqa: E402
import pty_run  # noqa: E402

MENU = ['--backtitle', 'Configuration editor', '--title', 'Main menu',
        '--menu', 'Choose an option:', '12', '44', '4',
        '1', 'Colours', '2', 'Keys', '3', 'Layout', '4', 'Save and exit']

# Keys the console hands on as two bytes, 0 and the scan code: each byte is one key read.
EXTENDED = {'up', 'down', 'left', 'right', 'f1', 'home', 'end', 'pgup', 'pgdn'}

# The function every key byte comes out of; callgrind closes a dump after each call.
KEY_READ = '*TerminalSession::readKeyByte*'

TO_QUIT = ['esc', 'n']
FROM_EDITOR = ['esc'] + TO_QUIT
GRID = ['down', 'down', 'enter']
# doduv's screens and keys: name, the keys that reach the screen, the measured key, the key
# that undoes it (None: the screen ends the run), the keys that end the run from there, and
# a text on the screen before the measured key.
DODUV_SCREENS = [
    ('menu', [], 'down', 'up', TO_QUIT, 'Main Menu'),
    ('quit prompt', [], 'esc', None, ['n'], 'Main Menu'),
    ('defaults: enter, leave', [], 'enter', 'esc', TO_QUIT, 'VX Defaults'),
    ('defaults', ['enter'], 'down', 'up', FROM_EDITOR, 'VX Default Settings'),
    ('defaults: value', ['enter'] + ['down'] * 4, 'right', 'left', FROM_EDITOR, 'Sort Files By'),
    ('defaults: help', ['enter'], 'f1', 'space', FROM_EDITOR, 'VX Default Settings'),
    ('colours: enter, leave', ['down'], 'enter', 'esc', TO_QUIT, 'VX Colors'),
    ('colours', ['down', 'enter'], 'down', 'up', FROM_EDITOR, 'Border'),
    ('colours: colour', ['down', 'enter'], 'right', 'left', FROM_EDITOR, 'Border'),
    ('colours: random', ['down', 'enter'], 'r', 'r', FROM_EDITOR, 'Border'),
    ('colours: help', ['down', 'enter'], 'f1', 'space', FROM_EDITOR, 'Sample Screen'),
    ('grid: enter, leave', ['down', 'down'], 'enter', 'esc', TO_QUIT, 'Filename Colors'),
    ('grid', GRID, 'right', 'left', FROM_EDITOR, 'Extensions And Colors'),
    ('grid: rows', GRID, 'down', 'up', FROM_EDITOR, 'Extensions And Colors'),
    ('grid: help', GRID, 'f1', 'space', FROM_EDITOR, 'Extensions And Colors'),
    ('edit field: enter, leave', GRID + ['right'], 'enter', 'esc', FROM_EDITOR, 'Extensions And Colors'),
    ('edit field', GRID + ['right', 'enter'], 'x', 'backspace', ['esc'] + FROM_EDITOR, 'Edit Extension'),
    ('picker: enter, leave', GRID, 'enter', 'esc', FROM_EDITOR, 'Extensions And Colors'),
    ('picker', GRID + ['enter'], 'right', 'left', ['esc'] + FROM_EDITOR, 'Select Color'),
    ('picker: rows', GRID + ['enter'], 'down', 'up', ['esc'] + FROM_EDITOR, 'Select Color'),
]

# The goals: (what, limit).
GOALS = {
    'start_exit': 0.5, 'start_exit_static': 0.4, 'menu_down': 0.2, 'colour_right': 0.5,
    'start_ms': 0.6, 'rss': 0.9, 'rss_static': 0.65, 'syscalls': 0.6, 'bytes': 1.03,
}


class Case:
    def __init__(self, name, argv, prefix, key, back, exit_keys, shows, doduv=False):
        self.name, self.argv = name, argv
        self.prefix, self.key, self.back = list(prefix), key, back
        self.exit_keys, self.shows, self.doduv = list(exit_keys), shows, doduv

    @property
    def keys(self):
        return self.prefix + [self.key] + ([self.back] if self.back else [])

    @property
    def measured(self):
        """Indices in keys of the measured key and of the key that undoes it."""
        m = len(self.prefix)
        return [m, m + 1] if self.back else [m]


def cases(doduv, plain, static=None):
    out = [Case(name, argv, [], 'down', 'up', ['enter'], 'Colours') for name, argv in
           (('dialog', [shutil.which('dialog')] + MENU), ('whiptail', [shutil.which('whiptail')] + MENU))]
    if plain:
        out.append(Case('plain', [plain], [], 'down', 'up', ['enter'], 'Colours'))
    for name, prefix, key, back, exit_keys, shows in DODUV_SCREENS:
        out.append(Case('doduv: ' + name, [doduv], prefix, key, back, exit_keys, shows, doduv=True))
    if static:
        name, prefix, key, back, exit_keys, shows = DODUV_SCREENS[0]
        out.append(Case('doduv-static: ' + name, [static], prefix, key, back, exit_keys, shows, doduv=True))
    return out


def console_bytes(key):
    return 2 if key in EXTENDED else 1


def build_c(out, source, name, flags=(), libs=()):
    """bench/SOURCE built into out as NAME; None (with the reason) when it cannot be."""
    cc = shutil.which('cc') or shutil.which('gcc')
    if not cc:
        return None, 'no C compiler'
    binary = os.path.join(out, name)
    r = subprocess.run([cc, '-O2', *flags, '-o', binary, os.path.join(HERE, source), *libs],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return None, '%s does not build: %s' % (source, r.stderr.strip().splitlines()[-1])
    return binary, None


def build_plain(out):
    """The plain ncursesw menu, built into out; None (with the reason) when it cannot be."""
    return build_c(out, 'plain_menu.c', 'plain_menu', libs=['-lncursesw'])


def settings_dir(doduv, out, env):
    """A directory holding a VX.CFG that doduv made itself (its notice waits for a key)."""
    where = os.path.join(out, 'cfg')
    os.makedirs(where, exist_ok=True)
    if not os.path.exists(os.path.join(where, 'VX.CFG')):
        r = pty_run.measure([doduv], env, where, ['space'], TO_QUIT)
        if r['status'] != 0 or not os.path.exists(os.path.join(where, 'VX.CFG')):
            sys.exit('measure_pty.py: doduv did not make VX.CFG in %s (exit %s)' % (where, r['status']))
    return where


def check_case(case, run):
    """Each case measures what it says: the screen it names, keys that are answered."""
    model = run['models'][case.measured[0]]
    if case.shows not in model.screen_text():
        sys.exit('measure_pty.py: %s: %r is not on the screen before the measured key:\n%s'
                 % (case.name, case.shows, model.screen_text()))
    for m in case.measured:
        if not run['keys'][m]['bytes']:
            sys.exit('measure_pty.py: %s: %s was not answered' % (case.name, case.keys[m]))


def save_raw(raw, case, r):
    stem = os.path.join(raw, case.name.replace(' ', '_').replace(':', '').replace(',', ''))
    with open(stem + '.frame.bin', 'wb') as f:
        f.write(r['frame'])
    for i, k in enumerate(r['keys']):
        with open('%s.key%d.bin' % (stem, i), 'wb') as f:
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
    """Medians and byte counts of one case: the first frame, and each measured key."""
    ms = models[case.name]
    f = {
        'start_ms': median(r['start_ms'] for r in runs),
        'frame_bytes': len(runs[0]['frame']),
        'frame_bytes_vary': len({len(r['frame']) for r in runs}) > 1,
        'frame_least': len(least_bytes.first_frame(ms[0], placed=case.doduv)),
        'frame_exact': len(least_bytes.first_frame(ms[0], seen=least_bytes.exact, placed=case.doduv)),
        'hwm_kb': median(r['hwm_kb'] for r in runs),
        'writes': sorted({k['writes'] for r in runs for k in r['keys']}),
        'status': sorted({r['status'] for r in runs}),
        'unknown': runs[0]['unknown'],
        'keys': [],
    }
    for m in case.measured:
        sent = [r['keys'][m] for r in runs]
        f['keys'].append({
            'key': case.keys[m],
            'bytes': len(sent[0]['bytes']),
            'bytes_vary': len({len(k['bytes']) for k in sent}) > 1,
            'least': len(least_bytes.cheapest(ms[m], ms[m + 1], placed=case.doduv)),
            'exact': len(least_bytes.cheapest(ms[m], ms[m + 1], seen=least_bytes.exact, placed=case.doduv)),
            'cpu_us': median(k['cpu_us'] for k in sent),
        })
    return f


# ------------------------------------------------------------------ system calls

def trace_calls(lines, before):
    """The system calls a trace (strace -ttt, one call a line) started before the time
    `before`, less the one the program sat blocked in at that time: from exec to the first
    frame, when `before` is when the first key was sent."""
    started = [line for line in lines if line[:1].isdigit() and float(line.split()[0]) < before]
    return max(len(started) - 1, 0)


def system_calls(case, env, cwd, out):
    """System calls from exec to the first frame, under strace -D (the program keeps its
    own process, so the harness still sees it wait)."""
    if shutil.which('strace') is None:
        return None
    trace = os.path.join(out, 'strace', case.name.replace(' ', '_').replace(':', '') + '.txt')
    os.makedirs(os.path.dirname(trace), exist_ok=True)
    argv = ['strace', '-D', '-qq', '-ttt', '-o', trace] + case.argv
    with pty_run.Run(argv, env, cwd, name=case.name) as run:
        run.start()
        sent = time.time()
        run.key(case.keys[0])
        run.finish(case.keys[1:] + case.exit_keys)
    with open(trace) as f:
        return trace_calls(f.readlines(), sent)


# ------------------------------------------------------------------ instructions

def callgrind_parts(stem):
    """The instruction counts of a callgrind run: the dumps in order (stem.out.1, .2, ...),
    then what came after the last one (stem.out)."""
    def total(path):
        with open(path) as f:
            for line in f:
                if line.startswith(('totals:', 'summary:')):
                    return int(line.split()[1])
        sys.exit('measure_pty.py: no instruction count in %s' % path)
    dumps = sorted(glob.glob(stem + '.out.*'), key=lambda p: int(p.rsplit('.', 1)[1]))
    return [total(p) for p in dumps] + [total(stem + '.out')]


def key_costs(keys, exit_keys, parts):
    """From the parts of a run whose dumps each close with one key byte read: the
    instructions to the first frame, those of each key's response, and those of the rest
    (the exit keys and the end). A key's response is what follows its first byte, up to
    and with the read of the next key's first byte."""
    reads = sum(console_bytes(k) for k in keys + exit_keys)
    if len(parts) != reads + 1:
        raise ValueError('%d callgrind dumps for %d key reads: is %s in the binary?'
                         % (len(parts) - 1, reads, KEY_READ))
    at = 1       # parts[at - 1] closed with the read of the byte about to be handled
    responses = []
    for k in keys:
        n = console_bytes(k)
        responses.append(sum(parts[at:at + n]))
        at += n
    return {'frame': parts[0], 'keys': responses, 'rest': sum(parts[at:]), 'total': sum(parts)}


def callgrind(case, keys, exit_keys, env, cwd, out, tag, dumps):
    stem = os.path.join(out, 'callgrind', '%s.%s' % (case.name.replace(' ', '_').replace(':', ''), tag))
    for old in glob.glob(stem + '.out*'):
        os.remove(old)
    argv = ['valgrind', '--tool=callgrind', '--vgdb=no', '--callgrind-out-file=' + stem + '.out',
            '--log-file=' + stem + '.log'] + (['--dump-after=' + KEY_READ] if dumps else []) + case.argv
    r = pty_run.measure(argv, env, cwd, keys, exit_keys, quiet_s=0.2, timeout_s=120, name=case.name)
    if not all(k['bytes'] for k in r['keys']):
        sys.exit('measure_pty.py: %s under valgrind did not answer every key' % case.name)
    if r['status'] != 0:
        sys.exit('measure_pty.py: %s under valgrind ended with %s (see %s.log)' % (case.name, r['status'], stem))
    return callgrind_parts(stem)


def instructions(case, env, cwd, out, pairs=5):
    """Start to first frame and to exit with the keys before the measured one, and per
    key the mean over `pairs` pairs of the measured key and the one that undoes it."""
    os.makedirs(os.path.join(out, 'callgrind'), exist_ok=True)
    prefix = case.keys[:case.measured[0]]
    if not case.doduv:
        base = sum(callgrind(case, prefix, case.exit_keys, env, cwd, out, 'base', False))
        more = sum(callgrind(case, prefix + [case.key, case.back] * pairs, case.exit_keys, env, cwd, out, 'keys',
                             False))
        return {'total': base, 'per_key': [(more - base) / (2 * pairs)]}
    if not case.back:
        # The key ends the run from where it leads, so it is counted in the one run it is in.
        keys = prefix + [case.key]
        costs = key_costs(keys, case.exit_keys, callgrind(case, keys, case.exit_keys, env, cwd, out, 'keys', True))
        return {'total': costs['total'], 'frame': costs['frame'], 'exit': costs['rest'], 'per_key': costs['keys'][-1:]}
    keys = prefix + [case.key, case.back] * pairs
    costs = key_costs(keys, case.exit_keys, callgrind(case, keys, case.exit_keys, env, cwd, out, 'keys', True))
    measured = costs['keys'][len(prefix):]
    result = {'frame': costs['frame'], 'first': measured[0],
              'per_key': [statistics.mean(measured[0::2]), statistics.mean(measured[1::2])]}
    if not prefix:
        # Start to exit, as the peers are counted: the first frame, then straight out.
        base = key_costs([], case.exit_keys, callgrind(case, [], case.exit_keys, env, cwd, out, 'base', True))
        result.update(total=base['total'], exit=base['rest'])
    return result


# ------------------------------------------------------------------ report

def goal_row(what, value, reference, limit, fmt='%.0f'):
    if value is None or not reference:
        return '| %s | | | | %.2f | not measured |' % (what, limit)
    ratio = value / reference
    verdict = 'met' if ratio <= limit + 1e-9 else '**missed**'
    return '| %s | %s | %s | %.2f | %.2f | %s |' % (what, fmt % value, fmt % reference, ratio, limit, verdict)


def case_table(all_cases, f, ins):
    lines = ['| case | key | bytes | min | exact min | / exact | CPU us | writes | instructions k |',
             '|---|---|---|---|---|---|---|---|---|']
    for c in all_cases:
        x = f[c.name]
        for i, k in enumerate(x['keys']):
            per = ins[c.name]['per_key'][i] / 1e3 if ins and i < len(ins[c.name]['per_key']) else None
            lines.append('| %s | %s | %d%s | %d | %d | %.2f | %.1f | %s | %s |' % (
                c.name if i == 0 else '', k['key'], k['bytes'], '*' if k['bytes_vary'] else '', k['least'], k['exact'],
                k['bytes'] / k['exact'] if k['exact'] else 0, k['cpu_us'] or 0,
                ','.join(map(str, x['writes'])) if i == 0 else '', '%.1f' % per if per is not None else ''))
    return lines


def program_table(all_cases, f, runs, ins, calls):
    lines = ['| program | start ms | first frame B | min | exact min | system calls to first frame | peak RSS kB '
             '| instructions to first frame | start to exit | exit |', '|---|---|---|---|---|---|---|---|---|---|']
    shown = set()
    for c in all_cases:
        program = c.name.split(':')[0]
        if program in shown:
            continue
        shown.add(program)
        x = f[c.name]
        i = ins.get(c.name, {}) if ins else {}
        mega = (lambda v: '%.2f M' % (v / 1e6) if v is not None else '')
        start = median(r['start_ms'] for n in f if n.split(':')[0] == program for r in runs[n])
        rss = max(f[n]['hwm_kb'] for n in f if n.split(':')[0] == program)
        lines.append('| %s | %.2f | %d%s | %d | %d | %s | %d | %s | %s | %s |' % (
            program, start, x['frame_bytes'], '*' if x['frame_bytes_vary'] else '', x['frame_least'], x['frame_exact'],
            calls.get(c.name, ''), rss, mega(i.get('frame')), mega(i.get('total')), mega(i.get('exit'))))
    return lines


def goals_table(all_cases, f, runs, ins, calls):
    def program_of(name):
        return name.split(':')[0]
    doduv = [c for c in all_cases if program_of(c.name) == 'doduv']
    static = [c for c in all_cases if program_of(c.name) == 'doduv-static']
    menu = 'doduv: menu'
    start = {p: median(r['start_ms'] for c in all_cases if program_of(c.name) == p for r in runs[c.name])
             for p in ('doduv', 'doduv-static', 'dialog', 'whiptail')}
    rss = {p: max((f[c.name]['hwm_kb'] for c in all_cases if program_of(c.name) == p), default=None)
           for p in ('doduv', 'doduv-static', 'dialog')}
    lines = ['| goal | doduv | reference | ratio | limit | |', '|---|---|---|---|---|---|']
    if ins:
        w = ins['whiptail']
        lines.append(goal_row('instructions start to first frame to exit, M / whiptail', ins[menu]['total'] / 1e6,
                              w['total'] / 1e6, GOALS['start_exit'], '%.2f'))
        if static:
            lines.append(goal_row('the same, static PIE', ins[static[0].name]['total'] / 1e6, w['total'] / 1e6,
                                  GOALS['start_exit_static'], '%.2f'))
        lines.append(goal_row('instructions per Down on the main menu, k / whiptail\'s Down',
                              ins[menu]['per_key'][0] / 1e3, w['per_key'][0] / 1e3, GOALS['menu_down'], '%.1f'))
        lines.append(goal_row('instructions per Right in the colour editor, k / whiptail\'s Down',
                              ins['doduv: colours: colour']['per_key'][0] / 1e3, w['per_key'][0] / 1e3,
                              GOALS['colour_right'], '%.1f'))
    lines.append(goal_row('start to first frame, ms / dialog', start['doduv'], start['dialog'], GOALS['start_ms'],
                          '%.2f'))
    lines.append(goal_row('peak resident memory, kB / dialog', rss['doduv'], rss['dialog'], GOALS['rss']))
    if static:
        lines.append(goal_row('the same, static PIE', rss['doduv-static'], rss['dialog'], GOALS['rss_static']))
    lines.append(goal_row('system calls from exec to the first frame / whiptail\'s', calls.get(menu),
                          calls.get('whiptail'), GOALS['syscalls']))
    if static:
        lines.append(goal_row('the same, static PIE', calls.get(static[0].name), calls.get('whiptail'),
                              GOALS['syscalls']))
    worst = max(((k['bytes'] / k['exact'], c.name, k['key'], k['bytes'], k['exact'])
                 for c in doduv for k in f[c.name]['keys']), default=None)
    if worst:
        lines.append(goal_row('bytes per key / cheapest exact encoding, worst (%s: %s)' % (worst[1], worst[2]),
                              worst[3], worst[4], GOALS['bytes']))
    m = f[menu]
    lines.append(goal_row('first frame bytes / cheapest exact encoding', m['frame_bytes'], m['frame_exact'],
                          GOALS['bytes']))
    writes = sorted({w for c in doduv + static for w in f[c.name]['writes']})
    lines.append('| write() calls per key response | %s | | | 1 | %s |' % (
        ','.join(map(str, writes)), 'met' if writes == [1] else '**missed**'))
    return lines


def report(all_cases, f, runs, rounds, ins, calls):
    lines = ['Medians of %d interleaved rounds in 80x25 ptys (TERM=xterm-256color, C.UTF-8).' % rounds, '']
    lines += goals_table(all_cases, f, runs, ins, calls)
    lines += ['', 'Each program (start and peak memory over all its cases; instructions from its first case, with '
              'the keys before the measured one):', '']
    lines += program_table(all_cases, f, runs, ins, calls)
    lines += ['', 'Each screen and key (bytes of the response; min judges cells as seen, exact min needs every '
              'attribute equal; instructions: the mean over five pairs of the key and the one that undoes it):', '']
    lines += case_table(all_cases, f, ins)
    if any(k['bytes_vary'] for x in f.values() for k in x['keys']) or any(x['frame_bytes_vary'] for x in f.values()):
        lines.append('(* the byte count differs between runs; the figure is that of the first)')
    bad = sorted({s for x in f.values() for s in x['status'] if s != 0})
    if bad:
        lines.append('**exit statuses other than 0: %s**' % bad)
    return '\n'.join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('doduv')
    ap.add_argument('--runs', type=int, default=31)
    ap.add_argument('--warmup', type=int, default=2)
    ap.add_argument('--out', help='directory for everything the tool makes (default: a new one under $TMPDIR)')
    ap.add_argument('--instructions', action='store_true', help='also count instructions under callgrind')
    ap.add_argument('--static-pie', metavar='PATH', help='a DODUV_STATIC_PIE build, measured beside the first')
    ap.add_argument('--only', help='comma-separated case names (the peers are always run)')
    a = ap.parse_args()
    doduv = os.path.abspath(a.doduv)
    static = os.path.abspath(a.static_pie) if a.static_pie else None
    for binary in filter(None, (doduv, static)):
        if not os.access(binary, os.X_OK):
            sys.exit('measure_pty.py: %s is not an executable' % binary)
    for tool in ('dialog', 'whiptail', 'strace') + (('valgrind',) if a.instructions else ()):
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
    all_cases = cases(doduv, plain, static)
    if a.only:
        wanted = set(a.only.split(',')) | {'menu', 'colours: colour'}    # the goals need these two
        all_cases = [c for c in all_cases if not c.doduv or c.name in wanted or c.name.split(': ', 1)[-1] in wanted]
    runs, models = run_rounds(all_cases, env, cwd, a.runs, a.warmup, raw)
    f = {c.name: figures(c, runs[c.name], models) for c in all_cases}
    firsts = {}
    for c in all_cases:
        firsts.setdefault(c.name.split(':')[0], c)
    calls = {c.name: system_calls(c, env, cwd, out) for c in firsts.values()}
    ins = {c.name: instructions(c, env, cwd, out) for c in all_cases} if a.instructions else None
    text = report(all_cases, f, runs, a.runs, ins, calls)
    with open(os.path.join(out, 'runs.json'), 'w') as fp:
        json.dump({'runs': {n: [{k: v for k, v in r.items() if k != 'frame'} for r in rs] for n, rs in runs.items()},
                   'instructions': ins, 'system_calls': calls}, fp, indent=1, default=lambda b: b.hex())
    with open(os.path.join(out, 'summary.txt'), 'w') as fp:
        fp.write(text + '\n')
    print(text)
    print('\n(raw bytes of one round, traces, callgrind files, runs.json and summary.txt in %s)' % out)
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except (pty_run.RunError, least_bytes.EncodingError, ValueError) as e:
        sys.exit('measure_pty.py: %s' % e)
