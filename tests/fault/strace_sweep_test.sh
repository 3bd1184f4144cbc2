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
strace -f -o /dev/null -e trace=close true 2>/dev/null || { echo "SKIP: strace cannot trace here (no ptrace)"; exit 77; }
work=$(mktemp -d -t doduv-sweep-XXXXXX)
chmod 755 "$work"
source "$(dirname "$0")/lib.sh"
traced=openat,write,fsync,fchmod,rename,close
# LeakSanitizer cannot run under ptrace; every run here is traced.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The save path of a clean run: every traced call after the last key read that touches
# the file's directory, numbered as strace's when= counts that call.
new_case
run_save "$case/dir" "$strace" -f -y -o "$case/trace" -e trace=$traced,read || { echo "FAIL: the clean run"; exit 1; }
[ "$(cat "$case/rc")" = 0 ] || { echo "FAIL: the clean run ended with $(cat "$case/rc")"; exit 1; }
cp "$case/dir/VX.CFG" "$work/new"
cmp -s "$work/new" <(old_config) && { echo "FAIL: the clean save did not change the file"; exit 1; }
mode=$(stat -c %a "$case/dir/VX.CFG")
awk -v dir="$case/dir" -v traced="$traced" '
    BEGIN { n = split(traced, names, ","); for (i = 1; i <= n; i++) want[names[i]] = 1 }
    { call = $2; sub(/\(.*/, "", call) }
    call == "read" && $0 ~ /<\/dev\/(tty|pts)/ { lastKey = NR }
    call in want { count[call]++; line[NR] = call " " count[call] }
    call in want && (index($0, "<" dir ">") || index($0, "<" dir "/") || call == "rename") { onPath[NR] = 1 }
    END { for (i = lastKey + 1; i <= NR; i++) if (i in onPath) print line[i] }
' "$case/trace" >"$work/path"
grep -q '^rename ' "$work/path" || { echo "FAIL: no rename in the save path"; exit 1; }
echo "save path: $(tr '\n' ' ' <"$work/path")"

# errno for each call: none of these sends the save to its in-place fallback.
declare -A errname=([openat]=EMFILE [write]=ENOSPC [fchmod]=EPERM [fsync]=EIO [close]=EIO [rename]=EXDEV)
declare -A errnum=([EMFILE]=24 [ENOSPC]=28 [EPERM]=1 [EIO]=5 [EXDEV]=18 [EACCES]=13)

# One injection; retried when terminal timing moved the counted call off the save path.
inject() {
    local call=$1 n=$2 spec=$3
    tried=$((tried + 1))
    for _ in 1 2 3; do
        new_case
        run_save "$case/dir" "$strace" -f -y -o "$case/trace" -e trace=$traced -e "inject=$call:$spec:when=$n" ||
            { fail "the run did not finish"; return 1; }
        # An injected error marks its call; an injected signal shows right after it.
        { grep 'INJECTED' "$case/trace"; awk '/^[0-9]+ +--- SIG(TERM|HUP) /{print prev; exit} {prev = $0}' "$case/trace"; } |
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
    if inject "$call" "$n" "error=$e"; then
        if [ "$position" -le "$rename_at" ]; then check_run "${errnum[$e]}" old "" "$mode"
        else check_run 0 new "" "$mode"; fi
    fi
    for sig in SIGTERM SIGHUP; do
        label="$call #$n $sig"
        [ $sig = SIGTERM ] && code=143 || code=129
        inject "$call" "$n" "signal=$sig" && check_run $code any "" "$mode"
    done
done <"$work/path"

# The one create error that sends the save to its fallback: rewriting the file in place.
read -r call n < <(head -1 "$work/path")
label="$call #$n EACCES, in-place fallback"
inject "$call" "$n" error=EACCES && check_run 0 new "" "$mode"

finish injections
