# Sourced by the tmux script tests: one private tmux server per script, the binary run
# in an 80x25 session in a scratch directory, and ways to read and wait for its screen.
# tmux_init "$1" first; it skips (exit 77) where tmux is missing.

tmux_init() {
    command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
    export LC_ALL=C.UTF-8  # the screen's box lines are matched as characters, whatever the caller's locale
    bin=$(realpath "${1:?usage: $(basename "$0") path/to/doduv}")
    work=$(mktemp -d -t doduv-tmux-XXXXXX)
    sock="doduv-$(basename "$0" .sh)-$$"
    session=t
    esc=$'\e'
    bar="${esc}\[30m${esc}\[47m"  # black on light grey
    trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
    cd "$work" || exit 1
}

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tmux -L "$sock" capture-pane -p -t "$session" 2>/dev/null
    exit 1
}

# Runs the binary in $work under xterm-256color and UTF-8; its exit code goes to $work/rc.
# Arguments are further VAR=value settings; $before, if set, runs in the pane first.
start_program() {
    rm -f "$work/rc"
    tmux -L "$sock" -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" \
        "${before:-}env TERM=xterm-256color LANG=C.UTF-8 $* '$bin'; echo \$? > '$work/rc'; sleep 30"
}

screen() { tmux -L "$sock" capture-pane -p -e -t "$session"; }   # with colour escapes
text() { tmux -L "$sock" capture-pane -p -t "$session" | sed -n "${1}p"; }
row() { screen | sed -n "${1}p"; }
keys() { tmux -L "$sock" send-keys -t "$session" "$@"; }

# Wait up to 5 s for row $1 to match the extended regex $2, with colours (row) or without (text).
wait_row() {
    for _ in $(seq 50); do row "$1" | grep -Eq -- "$2" && return 0; sleep 0.1; done
    return 1
}
wait_text() {
    for _ in $(seq 50); do text "$1" | grep -Eq -- "$2" && return 0; sleep 0.1; done
    return 1
}

# Waits for the program to end and checks its exit code is $1.
expect_exit() {
    for _ in $(seq 50); do [ -s "$work/rc" ] && break; sleep 0.1; done
    [ -s "$work/rc" ] || fail "the program did not end"
    [ "$(cat "$work/rc")" = "$1" ] || fail "exit code $(cat "$work/rc"), expected $1"
}

# The 86 lines of a settings file with the new-file values; $1 is the sort key (line 10,
# default N) and $2 entry 1's text (line 27, default <DIR>).
vx_cfg() {
    printf '%s\r\n' v1.05 7 13 9 11 14 14 10 12 "${1:-N}" 2 1 0 1 0 1 1 0
    for _ in $(seq 8); do printf '99999\r\n'; done
    printf '%s\r\n13\r\n' "${2-<DIR>}"
    for _ in $(seq 29); do printf '\r\n0\r\n'; done
}
