#!/usr/bin/env bash
# The real binary in tmux, in an empty directory with nothing on PATH: first start
# shows the notice and creates VX.CFG, Y rewrites it with <DIR> on line 27; a bad
# number on line 4 ends with the message on stderr, exit code 106 and a sane terminal.
set -u
bin=$(realpath "${1:?usage: settings_tmux_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "tmux is not installed; skipping"; exit 77; }

work=$(mktemp -d -t doduv-settings-tmux-XXXXXX)
sock=doduv-settings-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
session=none
fail() { echo "FAIL: $*"; echo "--- screen:"; tmux -L "$sock" capture-pane -p -t "$session" 2>/dev/null; exit 1; }

# Waits up to 10 s for a text on the screen.
wait_for() {
    for _ in $(seq 100); do
        tmux -L "$sock" capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "\"$1\" never appeared"
}
wait_file() {
    for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "$1 never appeared (session $session)"
}
# Runs the binary in a new session $1 in $work with an empty PATH; exit code and stty state go to files.
start() {
    rm -f "$work/rc" "$work/err" "$work/stty"
    session=$1
    tmux -L "$sock" new-session -d -s "$session" -x 80 -y 25 -c "$work" \
        "sh -c 'PATH= \"$bin\" 2>\"$work/err\"; echo \$? >\"$work/rc\"; stty -a >\"$work/stty\"; sleep 30'"
}

# The 86 lines of a new file; line 27 (entry 1's text) is given as $1.
config_lines() {
    printf '%s\r\n' v1.05 7 13 9 11 14 14 10 12 N 2 1 0 1 0 1 1 0 \
        99999 99999 99999 99999 99999 99999 99999 99999 "$1" 13
    for _ in $(seq 29); do printf '\r\n0\r\n'; done
}

start first
wait_for "A Default Configuration File (VX.CFG) Has Been Created In The Current"
wait_for "That Is Located In Your PATH Statement."
[ -f "$work/VX.CFG" ] || fail "no VX.CFG was created"
[ "$(stat -c %s "$work/VX.CFG")" = 271 ] || fail "the new VX.CFG is $(stat -c %s "$work/VX.CFG") bytes, not 271"
cmp -s "$work/VX.CFG" <(config_lines "") || fail "the new VX.CFG differs from the default content"
tmux -L "$sock" send-keys -t "$session" x
wait_for "VX Configuration Program v1.05"
tmux -L "$sock" send-keys -t "$session" Escape
wait_for "Save Changes?"
tmux -L "$sock" send-keys -t "$session" y
wait_file "$work/rc"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc") after Y, expected 0"
cmp -s "$work/VX.CFG" <(config_lines "<DIR>") || fail "after Y, VX.CFG is not the saved record with <DIR> on line 27"
[ "$(ls -A "$work" | grep -c VX.CFG)" = 1 ] || fail "a temporary file was left beside VX.CFG"

{ config_lines "" | sed '4s/^9\r$/12x\r/'; } >"$work/VX.CFG"
grep -q $'^12x\r$' "$work/VX.CFG" || fail "could not prepare line 4"
cp "$work/VX.CFG" "$work/bad.copy"
start bad-number
wait_file "$work/rc"
[ "$(cat "$work/rc")" = 106 ] || fail "exit code $(cat "$work/rc") for 12x on line 4, expected 106"
[ "$(cat "$work/err")" = 'doduv: VX.CFG line 4: invalid number "12x" (error 106)' ] ||
    fail "stderr was: $(cat "$work/err")"
wait_file "$work/stty"
grep -qE '(^| )icanon( |;|$)' "$work/stty" && grep -qE '(^| )echo( |;|$)' "$work/stty" || fail "the terminal was not restored: $(cat "$work/stty")"
cmp -s "$work/VX.CFG" "$work/bad.copy" || fail "the bad file was changed"
echo "ok"
