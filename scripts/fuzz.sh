#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build-fuzz and runs them one after the other.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 60) on a fresh copy of its seeds
#   scripts/fuzz.sh 0 | --seeds [TARGET...] every seed once, nothing else (what scripts/test.sh runs)
#   scripts/fuzz.sh --keep-going SECONDS [TARGET...]
#                                           runs on past what it finds (libFuzzer's fork mode) and keeps every
#                                           input that broke something
# Targets are named as their seed folders in fuzz/seeds/ (nas_reply, labwire, ...); default all.
# One line per target: its name, the inputs it ran and "ok" or the file libFuzzer kept (crash-*, leak-*,
# timeout-*, oom-*). Exit status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

usage() {
    echo "usage: scripts/fuzz.sh [--keep-going] [SECONDS|--seeds] [TARGET...]" >&2
    exit 2
}
keep_going=0
if [ "${1:-}" = --keep-going ]; then
    keep_going=1
    shift
fi
seconds=60
if [ $# -gt 0 ]; then
    case "$1" in
    --seeds) seconds=0 ;;
    *[!0-9]* | '') usage ;;
    *) seconds=$1 ;;
    esac
    shift
fi
if [ "$keep_going" -eq 1 ] && [ "$seconds" -eq 0 ]; then
    usage
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/seeds/*/; do
        targets+=("$(basename "$seeds")")
    done
fi
for target in "${targets[@]}"; do
    if [ ! -d "fuzz/seeds/$target" ]; then
        echo "unknown target: $target (see fuzz/seeds/)" >&2
        exit 2
    fi
done

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSCOUTRIX_FUZZ=ON -DSCOUTRIX_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

# Leak detection stays on (libFuzzer's default): a leak on one input is a finding like a crash.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
runs=build-fuzz/fuzz-runs
found=0
for target in "${targets[@]}"; do
    work=$runs/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    options=(-print_final_stats=1 -timeout=10 -rss_limit_mb=2560 "-artifact_prefix=$work/artifacts/")
    if [ -f "fuzz/dict/$target.dict" ]; then
        options+=("-dict=fuzz/dict/$target.dict")
    fi
    if [ "$seconds" -eq 0 ]; then
        options+=(-runs=0 "fuzz/seeds/$target")
    else
        cp "fuzz/seeds/$target"/* "$work/corpus/"
        options+=("-max_total_time=$seconds")
        if [ "$keep_going" -eq 1 ]; then
            options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
        fi
        options+=("$work/corpus")
    fi
    status=0
    "build-fuzz/fuzz/fuzz_$target" "${options[@]}" >"$work/log" 2>&1 || status=$?
    # The final statistics, or in fork mode the last progress line ("#N: cov: ...").
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    if [ -z "$executions" ]; then
        executions=$(sed -n 's/^#\([0-9]*\):* .*/\1/p' "$work/log" | tail -1)
    fi
    artifacts=$(find "$work/artifacts" -type f | sort)
    count=$(printf '%s' "$artifacts" | grep -c . || true)
    if [ "$status" -eq 0 ] && [ "$count" -eq 0 ]; then
        result=ok
    else
        found=1
        if [ "$count" -gt 1 ]; then
            result="$count inputs kept in $work/artifacts/"
        else
            result="${artifacts:-failed with status $status, see $work/log}"
        fi
    fi
    printf '%-24s %12s executions  %s\n' "$target" "${executions:-?}" "$result"
done
exit "$found"
