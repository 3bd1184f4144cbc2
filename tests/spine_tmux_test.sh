#!/usr/bin/env bash
# The real binary in a real 80x25 terminal (tmux): the title screen and main menu in
# their colours, Down moving the bar, Escape then N ending with exit 0 and the shell's
# screen back.
set -u
bin=$(realpath "${1:?usage: spine_tmux_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
work=$(mktemp -d)
sock="doduv-spine-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tmux -L "$sock" capture-pane -p -t t; exit 1; }

cd "$work"
tmux -L "$sock" -f /dev/null new-session -d -s t -x 80 -y 25 \
    "echo shell-before; env TERM=xterm-256color LANG=C.UTF-8 '$bin'; echo \$? > '$work/rc'; sleep 30"

screen() { tmux -L "$sock" capture-pane -p -e -t t; }
row() { screen | sed -n "${1}p"; }
# Waits up to 5 s for row $1 to match the extended regex $2.
wait_row() {
    for _ in $(seq 50); do row "$1" | grep -Eq -- "$2" && return 0; sleep 0.1; done
    return 1
}
esc=$'\e'

# An empty directory: the default file is made first, and its notice waits for a key.
for _ in $(seq 50); do screen | grep -q 'Has Been Created' && break; sleep 0.1; done
tmux -L "$sock" send-keys -t t Space
wait_row 8 'Main Menu' || fail "no main menu"
row 1 | grep -q 'VX Configuration Program v1.05' || fail "no title on row 1"
row 25 | grep -q 'Press F1 For Help' || fail "no hint on row 25"
row 2 | grep -q '▒▒▒▒▒▒▒▒' || fail "row 2 is not shade"
# The bar: black on light grey around the first entry; the others black on magenta.
wait_row 10 "${esc}\[30m${esc}\[47m *VX Defaults" || fail "bar not on VX Defaults"
row 12 | grep -Eq "${esc}\[45m.*VX Colors" || fail "VX Colors not on magenta"
row 1 | grep -Eq "${esc}\[44m" || fail "the title row is not on blue"

tmux -L "$sock" send-keys -t t Down
wait_row 12 "${esc}\[47m *VX Colors" || fail "Down did not move the bar to VX Colors"
row 10 | grep -Eq "${esc}\[47m *VX Defaults" && fail "the bar stayed on VX Defaults"

tmux -L "$sock" send-keys -t t Escape
wait_row 13 'Save Changes\?' || fail "no quit prompt"
tmux -L "$sock" send-keys -t t n
for _ in $(seq 50); do [ -s "$work/rc" ] && break; sleep 0.1; done
[ -s "$work/rc" ] || fail "the program did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
screen | grep -q 'shell-before' || fail "the shell's screen is not back"
screen | grep -q '▒' && fail "the program's screen is still shown"
echo "PASS"
