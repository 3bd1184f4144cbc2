#!/usr/bin/env bash
# The real binary in a real 80x25 terminal (tmux): entry 2 of the filename colours
# edited to "exe" in colour 14 (yellow), shown in the grid, then saved with Y;
# lines 29 and 30 of VX.CFG must hold the new text and colour.
set -u
bin=$(realpath "${1:?usage: editors_b_tmux_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
work=$(mktemp -d)
sock="doduv-editors-b-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tmux -L "$sock" capture-pane -p -t t; exit 1; }

# A new file's 86 lines, so the program starts straight on the main menu.
{
    printf 'v1.05\r\n7\r\n13\r\n9\r\n11\r\n14\r\n14\r\n10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n'
    for _ in $(seq 8); do printf '99999\r\n'; done
    printf '\r\n13\r\n'
    for _ in $(seq 29); do printf '\r\n0\r\n'; done
} > "$work/VX.CFG"

cd "$work"
tmux -L "$sock" -f /dev/null new-session -d -s t -x 80 -y 25 \
    "env TERM=xterm-256color LANG=C.UTF-8 '$bin'; echo \$? > '$work/rc'; sleep 30"

screen() { tmux -L "$sock" capture-pane -p -e -t t; }
row() { screen | sed -n "${1}p"; }
plain_row() { tmux -L "$sock" capture-pane -p -t t | sed -n "${1}p"; }
# Waits up to 5 s for row $1 (with its colour escapes) to match the extended regex $2.
wait_row() {
    for _ in $(seq 50); do row "$1" | grep -Eq -- "$2" && return 0; sleep 0.1; done
    return 1
}
keys() { tmux -L "$sock" send-keys -t t "$@"; }
esc=$'\e'

wait_row 8 'Main Menu' || fail "no main menu"
keys Down Down Enter
wait_row 7 'Extensions And Colors' || fail "no filename colours editor"
plain_row 8 | grep -q '║◄<DIR>►     <─>  ' || fail "the cursor did not start on entry 1"
keys Right Enter
wait_row 14 'Enter New Extension:' || fail "no edit window"
keys e x e
wait_row 16 'Select Color' || fail "the picker did not open after three letters"
plain_row 14 | grep -q 'Enter New Extension' && fail "the edit window is still shown under the picker"
for _ in $(seq 13); do keys Right; done
wait_row 18 "${esc}\[97m<${esc}\[93m██${esc}\[97m>" || fail "the markers are not around the yellow swatch"
keys Enter
wait_row 8 "${esc}\[93mEXE" || fail "the grid does not show EXE in yellow"
keys Escape
wait_row 14 'Filename Colors' || fail "no main menu after Escape"
keys Escape
wait_row 13 'Save Changes\?' || fail "no quit prompt"
keys y
for _ in $(seq 50); do [ -s "$work/rc" ] && break; sleep 0.1; done
[ -s "$work/rc" ] || fail "the program did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"

line() { sed -n "${1}p" "$work/VX.CFG"; }
[ "$(line 29)" = $'EXE  \r' ] || fail "line 29 is '$(line 29 | cat -v)'"
[ "$(line 30)" = $'14\r' ] || fail "line 30 is '$(line 30 | cat -v)'"
[ "$(line 27)" = $'<DIR>\r' ] || fail "line 27 is '$(line 27 | cat -v)'"
[ "$(line 31)" = $'\r' ] || fail "line 31 is '$(line 31 | cat -v)'"
[ "$(wc -l < "$work/VX.CFG")" = 86 ] || fail "the file does not have 86 lines"
echo "PASS"
