#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a given time, in parallel jobs
# on a working copy of the committed seed corpus; prints executions and findings.
# Usage: fuzz/run_fuzzers.sh [-j JOBS] SECONDS [fuzz_target ...]
# Exit 1 when any target finds something (the inputs are kept under BUILD/findings/).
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

status=0
for t in "${targets[@]}"; do
    bin="$build/fuzz/$t"
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    logs="$build/logs/$t"
    mkdir -p "$corpus" "$findings" "$logs"
    rm -f "$logs"/*.log
    [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
    dict=()
    [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")

    # Inputs that once broke something must keep passing before new ones are looked for.
    if [ -d "fuzz/regressions/$t" ] && compgen -G "fuzz/regressions/$t/*" >/dev/null; then
        if ! "$bin" "${dict[@]}" "$root"/fuzz/regressions/"$t"/* >"$logs/regressions.log" 2>&1; then
            echo "$t: a committed regression input fails again (see $logs/regressions.log)"
            status=1
        fi
    fi

    before=$(find "$findings" -type f | wc -l)
    pids=()
    for j in $(seq "$jobs"); do
        "$bin" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$findings/" "$corpus" >"$logs/job$j.log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done

    execs=$(cat "$logs"/job*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    found=$(( $(find "$findings" -type f | wc -l) - before ))
    echo "$t: $execs executions, $found findings in ${seconds} s ($jobs jobs, corpus $(ls "$corpus" | wc -l) inputs)"
    if [ "$found" -gt 0 ] || [ "$failed" -gt 0 ]; then
        echo "$t: $failed job(s) stopped early; findings in $findings, logs in $logs"
        grep -h -m3 -E 'ERROR|invariant broken|SUMMARY' "$logs"/job*.log || true
        status=1
    fi
done
exit $status
