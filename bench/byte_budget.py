#!/usr/bin/env python3
"""byte_budget.py - the bytes of every screen and key the benchmark measures, held to
the cheapest exact encoding (least_bytes.py): a deterministic check, no time measured.

usage: bench/byte_budget.py cases          the cases, one a line: NAME<TAB>KEYS<TAB>EXIT KEYS
       bench/byte_budget.py check DIR      DIR/N/frame.bin and DIR/N/keyI.bin for case N

The cases are measure_pty.py's DODUV_SCREENS. Whoever runs them (the unit test
ByteBudget.*, in-process through the real screen writer with xterm-256color's strings)
writes the first frame and the response to each of a case's keys, the exit keys aside;
check replays them into the terminal model and fails (exit 1) when the first frame, or a
measured key, costs more than 3% over the cheapest exact encoding, or a case does not
reach the screen it names. The cheapest encoding ends with the cursor where doduv's ends,
hidden or not: on the item in focus, which screen readers follow.
"""
import sys

sys.dont_write_bytecode = True   # nothing of this tool lands in the source tree

import os  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import least_bytes  # noqa: E402
import measure_pty  # noqa: E402
import pty_run  # noqa: E402
from term_model import Terminal  # noqa: E402

LIMIT = measure_pty.GOALS['bytes']


def the_cases():
    return [measure_pty.Case(name, [], prefix, key, back, exit_keys, shows, doduv=True)
            for name, prefix, key, back, exit_keys, shows in measure_pty.DODUV_SCREENS]


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def check(where):
    lines, over = [], []

    def judge(what, sent, exact):
        ratio = sent / exact if exact else float('inf')
        lines.append('%-34s %5d bytes, cheapest exact %5d, %.3f' % (what, sent, exact, ratio))
        if ratio > LIMIT + 1e-9:
            over.append(lines[-1])

    for n, case in enumerate(the_cases()):
        d = os.path.join(where, str(n))
        model = Terminal(pty_run.ROWS, pty_run.COLS)
        frame = read(os.path.join(d, 'frame.bin'))
        model.feed(frame)
        models, sent = [model.copy()], []
        for i in range(len(case.keys)):
            sent.append(read(os.path.join(d, 'key%d.bin' % i)))
            model.feed(sent[-1])
            models.append(model.copy())
        if n == 0:
            judge('first frame', len(frame),
                  len(least_bytes.first_frame(models[0], seen=least_bytes.exact, placed=True)))
        if case.shows not in models[case.measured[0]].screen_text():
            over.append('%s: %r is not on the screen before %s' % (case.name, case.shows, case.key))
            continue
        for m in case.measured:
            if not sent[m]:
                over.append('%s: %s was not answered' % (case.name, case.keys[m]))
                continue
            exact = least_bytes.cheapest(models[m], models[m + 1], seen=least_bytes.exact, placed=True)
            judge('%s: %s' % (case.name, case.keys[m]), len(sent[m]), len(exact))
    print('\n'.join(lines))
    if over:
        print('\nover %.0f%% of the cheapest exact encoding, or not measured:\n%s'
              % ((LIMIT - 1) * 100, '\n'.join(over)))
        return 1
    return 0


def main():
    if sys.argv[1:] == ['cases']:
        for case in the_cases():
            print('%s\t%s\t%s' % (case.name, ' '.join(case.keys), ' '.join(case.exit_keys)))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == 'check':
        return check(sys.argv[2])
    sys.exit(__doc__.split('\n\n')[1])


if __name__ == '__main__':
    try:
        sys.exit(main())
    except (least_bytes.EncodingError, OSError) as e:
        sys.exit('byte_budget.py: %s' % e)
