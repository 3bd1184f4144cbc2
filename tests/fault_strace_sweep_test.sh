#!/usr/bin/env bash
# A save under strace fault injection, one system call of the save path at a time:
# each openat, write, fchmod, fsync, close and rename first fails with an errno, then
# gets SIGTERM, then SIGHUP. VX.CFG must end byte for byte old or new, no copy may be
# left beside it, the exit code must be the errno when the failure came before the
# rename, and the terminal must be back as it was. The real binary runs in tmux.
set -u
bin=$(realpath "${1:?usage: fault_strace_sweep_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 77; }
strace -f -o /dev/null -e trace=close -e inject=close:error=EIO:when=1000 true 2>/dev/null ||
    { echo "SKIP: strace cannot trace here (ptrace not permitted)"; exit 77; }

work=$(mktemp -d)
sock="doduv-sweep-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
strace=$(command -v strace)
traced=openat,write,fsync,fchmod,rename,close
failures=0
passed=0
tried=0

# The old file: numbers in forms the writer never uses, so old, new and any mix differ.
old_config() {
    printf 'v1.05\r\n+7\r\n$0D\r\n 9\r\n011\r\n$0e\r\n14 x\r\n+10\r\n12\r\nN\r\n2\r\n1\r\n0\r\n1\r\n0\r\n1\r\n9999\r\n0\r\n'
    for _ in 1 2 3 4 5 6 7 8; do printf '99999\r\n'; done
    printf '\r\n$0D\r\n'
    for i in $(seq 2 30); do printf 'EX%d\r\n+%d\r\n' "$i" "$((i % 16))"; done
}
old_config >"$work/old"

# One run: save with Q then Y under strace with the given extra options.
# Leaves the case's directory in $case; its VX.CFG is in $case/dir.
run_save() {
    case=$(mktemp -d "$work/case.XXXX")
    mkdir "$case/dir"
    cp "$work/old" "$case/dir/VX.CFG"
    chmod 0640 "$case/dir/VX.CFG"
    local name session
    name=$(basename "$case")
    session="s${name#case.}"
    tmux -L "$sock" -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
        "cd '$case/dir'; echo shell-before; stty -g > '$case/stty.before';
         env TERM=xterm-256color LANG=C.UTF-8 PATH= $strace -f -y -o '$case/trace' -e trace=$traced $* '$bin' 2> '$case/err';
         echo \$? > '$case/rc'; stty -g > '$case/stty.after'; touch '$case/finished'; sleep 60"
    local screen
    screen() { tmux -L "$sock" capture-pane -p -t "$session"; }
    wait_for() { for _ in $(seq 100); do screen | sed -n "$1p" | grep -q "$2" && return 0; [ -e "$case/finished" ] && return 1; sleep 0.05; done; return 1; }
    if wait_for 8 'Main Menu'; then
        tmux -L "$sock" send-keys -t "$session" q
        wait_for 13 'Save Changes' && tmux -L "$sock" send-keys -t "$session" y
    fi
    for _ in $(seq 200); do [ -e "$case/finished" ] && break; sleep 0.05; done
    screen >"$case/screen"
    tmux -L "$sock" kill-session -t "$session" 2>/dev/null
    [ -e "$case/finished" ]
}

# The save path of a clean run: every traced call after the last key read that touches
# the file's directory, numbered as strace's when= counts that call.
run_save -e trace=$traced,read || { echo "FAIL: the clean run did not finish"; cat "$case/screen"; exit 1; }
[ "$(cat "$case/rc")" = 0 ] || { echo "FAIL: the clean run ended with $(cat "$case/rc")"; cat "$case/err"; exit 1; }
cp "$case/dir/VX.CFG" "$work/new"
cmp -s "$work/old" "$work/new" && { echo "FAIL: the clean save did not change the file"; exit 1; }
mode_before=$(stat -c %a "$case/dir/VX.CFG")
dir="$case/dir"
awk -v dir="$dir" -v traced="$traced" '
    BEGIN { n = split(traced, names, ","); for (i = 1; i <= n; i++) want[names[i]] = 1 }
    { call = $2; sub(/\(.*/, "", call) }
    call == "read" && $0 ~ /<\/dev\/(tty|pts)/ { lastKey = NR }
    call in want { count[call]++; line[NR] = call " " count[call] }
    call in want && (index($0, "<" dir ">") || index($0, "<" dir "/") || call == "rename") { onPath[NR] = 1 }
    END { for (i = lastKey + 1; i <= NR; i++) if (i in onPath) print line[i] }
' "$case/trace" >"$work/path"
grep -q '^rename ' "$work/path" || { echo "FAIL: no rename in the save path"; cat "$work/path"; exit 1; }
echo "save path: $(tr '\n' ',' <"$work/path")"

# errno for each call: none of these sends the save to its in-place fallback.
declare -A errname=([openat]=EMFILE [write]=ENOSPC [fchmod]=EPERM [fsync]=EIO [close]=EIO [rename]=EXDEV)
declare -A errnum=([EMFILE]=24 [ENOSPC]=28 [EPERM]=1 [EIO]=5 [EXDEV]=18 [EACCES]=13)

fail() {
    echo "FAIL [$label]: $*"
    failures=$((failures + 1))
}

# Checks one finished run. $1 is the expected exit code, or "old-or-new" rules apply.
check_run() {
    local expect_rc=$1 expect_content=$2
    local rc content
    rc=$(cat "$case/rc")
    if cmp -s "$case/dir/VX.CFG" "$work/old"; then content=old
    elif cmp -s "$case/dir/VX.CFG" "$work/new"; then content=new
    else content=mixed; fi
    local before=$failures
    [ "$content" = mixed ] && fail "VX.CFG is neither the old nor the new content"
    [ "$expect_content" = any ] || [ "$content" = "$expect_content" ] || fail "VX.CFG holds the $content content, not the $expect_content"
    [ "$rc" = "$expect_rc" ] || fail "exit code $rc, expected $expect_rc ($(head -c 200 "$case/err"))"
    local extra
    extra=$(ls -A "$case/dir" | grep -vx VX.CFG)
    [ -z "$extra" ] || fail "left behind: $extra"
    [ "$(stat -c %a "$case/dir/VX.CFG")" = "$mode_before" ] || fail "mode $(stat -c %a "$case/dir/VX.CFG"), was $mode_before"
    cmp -s "$case/stty.before" "$case/stty.after" || fail "the terminal modes were not restored"
    grep -q shell-before "$case/screen" && ! grep -q '▒' "$case/screen" || fail "the shell's screen is not back"
    [ $failures = "$before" ] && passed=$((passed + 1)) && echo "ok [$label]: exit $rc, $content content"
}

# Runs one injection, retrying when terminal timing moved the counted call off the save path.
inject() {
    local call=$1 n=$2 spec=$3
    for _ in 1 2 3; do
        run_save -e "inject=$call:$spec:when=$n" || { fail "the run did not finish"; cat "$case/screen"; return 1; }
        # An injected error marks its call; an injected signal shows right after it.
        { grep 'INJECTED' "$case/trace"; awk '/^[0-9]+ --- SIG(TERM|HUP) /{print prev; exit} {prev = $0}' "$case/trace"; } |
            grep -q -e "<$case/dir" -e ' rename(' && return 0
    done
    fail "the injection did not hit the save path's $call #$n"
    return 1
}

position=0
rename_at=$(grep -n '^rename ' "$work/path" | cut -d: -f1)
while read -r call n; do
    position=$((position + 1))
    e=${errname[$call]}
    label="$call #$n $e"
    tried=$((tried + 1))
    if inject "$call" "$n" "error=$e"; then
        if [ "$position" -le "$rename_at" ]; then
            check_run "${errnum[$e]}" old
            grep -q "(error ${errnum[$e]})" "$case/err" || fail "the report does not carry the code: $(cat "$case/err")"
        else
            check_run 0 new
        fi
    fi
    for sig in SIGTERM SIGHUP; do
        label="$call #$n $sig"
        tried=$((tried + 1))
        if inject "$call" "$n" "signal=$sig"; then
            [ $sig = SIGTERM ] && code=143 || code=129
            check_run $code any
        fi
    done
done <"$work/path"

# The one create error that sends the save to its fallback: rewriting the file in place.
first_open=$(head -1 "$work/path")
label="${first_open} EACCES (in-place fallback)"
tried=$((tried + 1))
inject ${first_open% *} ${first_open#* } error=EACCES && check_run 0 new

echo "injections tried: $tried, passed: $passed"
[ $failures = 0 ] && echo PASS || { echo "FAIL: $failures check(s) failed"; exit 1; }
