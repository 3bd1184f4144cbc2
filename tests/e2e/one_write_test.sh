#!/usr/bin/env bash
# The real binary in an 80x25 pseudo-terminal (bench/pty/ttybench.py): every key response,
# on the menu and inside an editor, reaches the terminal in exactly one write().
set -u
bin=$(realpath "${1:?usage: one_write_test.sh path/to/doduv}")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
[ -r /proc/self/io ] || { echo "SKIP: /proc/PID/io is not readable here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Space dismisses the notice of the new settings file; then the menu, then the defaults editor.
python3 "$here/../../bench/pty/ttybench.py" one --name doduv --runs 1 --warmup 0 --out "$work/run.json" \
    --key space --key down --key up --key enter --key down --key right --exit esc --exit esc --exit n \
    -- "$bin" >/dev/null || { echo "FAIL: the run did not complete"; exit 1; }
python3 - "$work/run.json" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))['doduv'][0]
bad = [(k['key'], k.get('writes'), k['bytes']) for k in run['keys'] if k.get('writes') != 1 or k['bytes'] == 0]
if bad:
    print('FAIL: key responses not sent in one write() (key, writes, bytes):', bad)
    sys.exit(1)
if run['status'] != 0:
    print('FAIL: exit status', run['status'])
    sys.exit(1)
print('PASS')
PY
