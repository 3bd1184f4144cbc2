# Shared by the fault scripts (sourced, not a test itself): one save of the real
# binary in tmux, answered Q then Y, and the checks every faulted save must pass.
# The caller sets $bin and $work; each run leaves its files in $case.

sock="doduv-fault-$$"
strace=$(command -v strace || true)
failures=0
passed=0
tried=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# The old file: numbers in forms the writer never uses, so old, new and any mix differ.
old_config() {
    printf 'v1.05\r\n+7\r\n$0D\r\n 9\r\n011\r\n$0e\r\n14 x\r\n+10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n9999\r\n0\r\n'
    for _ in 1 2 3 4 5 6 7 8; do printf '99999\r\n'; done
    printf '\r\n$0D\r\n'
    for i in $(seq 2 30); do printf 'EX%d\r\n+%d\r\n' "$i" "$((i % 16))"; done
}

# A fresh case directory with the old VX.CFG in $case/dir.
new_case() {
    case=$(mktemp -d "$work/case.XXXX")
    chmod 755 "$case"
    mkdir -m 755 "$case/dir"
    old_config >"$case/dir/VX.CFG"
}

# run_save DIR [PREFIX...]: starts PREFIX doduv in DIR, answers Q then Y when asked.
# Standard error goes to $stderr_to (default $case/err). True when the run ended.
run_save() {
    local dir=$1
    shift
    local session="s$(basename "$case" | tr -dc 'A-Za-z0-9')"
    : >"$case/err"
    tmux -L "$sock" -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
        "cd '$dir'; echo shell-before; stty -g > '$case/stty.before';
         env TERM=xterm-256color LANG=C.UTF-8 PATH= $* '$bin' 2> '${stderr_to:-$case/err}';
         echo \$? > '$case/rc'; stty -g > '$case/stty.after'; touch '$case/finished'; sleep 60"
    screen() { tmux -L "$sock" capture-pane -p -t "$session"; }
    wait_row() {
        for _ in $(seq 200); do
            screen | sed -n "$1p" | grep -q "$2" && return 0
            [ -e "$case/finished" ] && return 1
            sleep 0.05
        done
        return 1
    }
    if wait_row 8 'Main Menu'; then
        tmux -L "$sock" send-keys -t "$session" q
        wait_row 13 'Save Changes' && tmux -L "$sock" send-keys -t "$session" y
    fi
    for _ in $(seq 200); do [ -e "$case/finished" ] && break; sleep 0.05; done
    screen >"$case/screen"
    tmux -L "$sock" kill-session -t "$session" 2>/dev/null
    [ -e "$case/finished" ] || { echo "--- screen of an unfinished run:"; cat "$case/screen"; return 1; }
}

fail() {
    echo "FAIL [$label]: $*"
    failures=$((failures + 1))
}

# What a file holds: old, new (the clean save's bytes in $work/new) or mixed.
content_of() {
    if cmp -s "$1" <(old_config); then echo old
    elif cmp -s "$1" "$work/new"; then echo new
    else echo mixed; fi
}

# check_run CODE CONTENT [FILE [MODE]]: the exit code, what FILE (default
# $case/dir/VX.CFG) holds (old, new or any, never a mix), nothing left beside it,
# its mode, and the terminal back as it was. $also_there names one more file the
# case itself put there.
check_run() {
    local expect_rc=$1 expect_content=$2 file=${3:-} mode=${4:-}
    [ -n "$file" ] || file=$case/dir/VX.CFG
    local rc content before=$failures
    rc=$(cat "$case/rc")
    content=$(content_of "$file")
    [ "$content" = mixed ] && fail "$(basename "$file") is neither the old nor the new content"
    [ "$expect_content" = any ] || [ "$content" = "$expect_content" ] ||
        fail "$(basename "$file") holds the $content content, not the $expect_content"
    [ "$rc" = "$expect_rc" ] || fail "exit code $rc, expected $expect_rc ($(head -c 200 "$case/err"))"
    if [ "$rc" != 0 ] && [ "$rc" -lt 128 ] && [ -z "${stderr_to:-}" ]; then
        grep -q "(error $rc)" "$case/err" || fail "the report does not carry the code: $(cat "$case/err")"
    fi
    local extra
    extra=$(ls -A "$(dirname "$file")" | grep -v -x -e "$(basename "$file")" -e fill -e VX.CFG -e "${also_there:-VX.CFG}")
    [ -z "$extra" ] || fail "left behind: $extra"
    [ -z "$mode" ] || [ "$(stat -c %a "$file")" = "$mode" ] || fail "mode $(stat -c %a "$file"), expected $mode"
    cmp -s "$case/stty.before" "$case/stty.after" || fail "the terminal modes were not restored"
    { grep -q shell-before "$case/screen" && ! grep -q '▒' "$case/screen"; } || fail "the shell's screen is not back"
    [ $failures = "$before" ] && passed=$((passed + 1)) && echo "ok [$label]: exit $rc, $content content"
}

# The new content: what a clean save of the old file writes.
make_new_content() {
    new_case
    run_save "$case/dir" || { echo "FAIL: the clean run did not finish"; exit 1; }
    [ "$(cat "$case/rc")" = 0 ] || { echo "FAIL: the clean run ended with $(cat "$case/rc"): $(cat "$case/err")"; exit 1; }
    cp "$case/dir/VX.CFG" "$work/new"
    cmp -s "$work/new" <(old_config) && { echo "FAIL: the clean save did not change the file"; exit 1; }
}

finish() {
    echo "$1 tried: $tried, passed: $passed"
    [ $failures = 0 ] && echo PASS || { echo "FAIL: $failures check(s) failed"; exit 1; }
}
