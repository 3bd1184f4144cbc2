#!/usr/bin/env bash
# The road of one edit with the real binary in a real 80x25 terminal (tmux): VX.CFG
# with "N" on line 10, Enter, Down x4, Right, Escape, Escape, Y: line 10 becomes "E",
# every other line stays as it was, and the exit code is 0.
set -u
bin=$(realpath "${1:?usage: editors_a_road_tmux_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
work=$(mktemp -d)
sock="doduv-road-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tmux -L "$sock" capture-pane -p -t t; exit 1; }

# The 86 lines as a save writes them, with the sort key given as $1.
vx_cfg() {
    printf '%s\r\n' v1.05 7 13 9 11 14 14 10 12 "$1" 2 1 0 1 0 1 1 0
    for _ in $(seq 8); do printf '99999\r\n'; done
    printf '<DIR>\r\n13\r\n'
    for _ in $(seq 29); do printf '\r\n0\r\n'; done
}

cd "$work"
vx_cfg N > VX.CFG
vx_cfg E > want.cfg
tmux -L "$sock" -f /dev/null new-session -d -s t -x 80 -y 25 \
    "env TERM=xterm-256color LANG=C.UTF-8 PATH= '$bin'; echo \$? > '$work/rc'; sleep 30"

text() { tmux -L "$sock" capture-pane -p -t t | sed -n "${1}p"; }
wait_text() {
    for _ in $(seq 50); do text "$1" | grep -Eq -- "$2" && return 0; sleep 0.1; done
    return 1
}
keys() { tmux -L "$sock" send-keys -t t "$@"; }

wait_text 8 'Main Menu' || fail "no main menu"
keys Enter
wait_text 13 'Sort Files By \.{12} File Name ' || fail "no default settings editor with File Name"
keys Down Down Down Down Right
wait_text 13 'Sort Files By \.{12} File Extension' || fail "Right did not step the sort key to E"
keys Escape
wait_text 10 'VX Defaults' || fail "the menu is not back"
sleep 0.3
keys Escape
wait_text 13 'Save Changes\?' || fail "no quit prompt"
keys y
for _ in $(seq 50); do [ -s "$work/rc" ] && break; sleep 0.1; done
[ -s "$work/rc" ] || fail "the program did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
[ "$(sed -n 10p VX.CFG)" = $'E\r' ] || fail "line 10 is not E"
cmp -s VX.CFG want.cfg || fail "the saved file differs beyond line 10: $(cmp VX.CFG want.cfg)"
echo "PASS"
