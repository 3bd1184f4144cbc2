#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them all at once for a given time, each in
# JOBS parallel jobs (one core each) on a working copy of the committed seed corpus; prints
# each one's executions and findings, with its logs kept under BUILD/logs/TARGET/.
# Usage: fuzz/run_fuzzers.sh [-j JOBS] SECONDS [fuzz_target ...]
# Exit 1 when any target finds something or stops early (the inputs are kept under
# BUILD/findings/), or a committed regression input fails again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=1
if [ "${1:-}" = -j ]; then
    jobs=${2:?-j needs a number}
    shift 2
fi
seconds=${1:?usage: fuzz/run_fuzzers.sh [-j JOBS] SECONDS [fuzz_target ...]}
shift
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")

CC=clang CXX=clang++ cmake -S . -B "$build" -DDODUV_FUZZERS=ON -DBUILD_TESTING=OFF -DDODUV_WERROR=ON >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do
        name=$(basename "$f" .cpp)
        [ "$name" = fuzz_support ] || targets+=("$name")
    done
fi
cmake --build "$build" -j"$(( jobs < 6 ? (jobs > 1 ? jobs : 2) : 6 ))" --target "${targets[@]}" >/dev/null

# One target: its regression inputs, then its jobs; what it says goes to its summary, and
# its exit status says whether it failed.
fuzz_target() {
    local t=$1 bin="$build/fuzz/$1" corpus="$build/corpus/$1" findings="$build/findings/$1" logs="$build/logs/$1"
    local status=0 dict=() pids=() failed=0 before execs found j pid
    mkdir -p "$corpus" "$findings" "$logs"
    rm -f "$logs"/*.log
    [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
    [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")

    # Inputs that once broke something must keep passing before new ones are looked for.
    if [ -d "fuzz/regressions/$t" ] && compgen -G "fuzz/regressions/$t/*" >/dev/null; then
        if ! "$bin" "${dict[@]}" "$root"/fuzz/regressions/"$t"/* >"$logs/regressions.log" 2>&1; then
            echo "$t: a committed regression input fails again (see $logs/regressions.log)"
            status=1
        fi
    fi

    before=$(find "$findings" -type f | wc -l)
    for j in $(seq "$jobs"); do
        "$bin" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$findings/" "$corpus" >"$logs/job$j.log" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done

    execs=$(cat "$logs"/job*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    found=$(($(find "$findings" -type f | wc -l) - before))
    echo "$t: $execs executions, $found findings in ${seconds} s ($jobs jobs, corpus $(ls "$corpus" | wc -l) inputs)"
    if [ "$found" -gt 0 ] || [ "$failed" -gt 0 ]; then
        echo "$t: $failed job(s) stopped early; findings in $findings, logs in $logs"
        grep -h -m3 -E 'ERROR|invariant broken|SUMMARY' "$logs"/job*.log || true
        status=1
    fi
    return $status
}

# Every target at once; each one's summary is printed whole, in the order given.
mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$build/logs/$t"
    fuzz_target "$t" >"$build/logs/$t/summary" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if ! wait "${pids[$i]}"; then
        status=1
        grep -q . "$build/logs/$t/summary" || echo "$t: stopped without a summary"
    fi
    cat "$build/logs/$t/summary"
done
exit $status
