#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its checked-in seeds:
#     scripts/fuzz.sh <fuzz build folder> [seconds per target] [target...]
# With TONEWISP_FUZZ_RUNS=N each target instead runs N inputs from a fixed seed, so the run is the
# same every time (CI uses this: a finding then shows on the developer's machine too).
# New inputs go to a scratch corpus under the build folder, never into tests/fuzz/corpus/.
# A finding leaves its input as <build>/fuzz-findings/<target>/crash-* (or leak-*, timeout-*).
# An input that takes longer than TONEWISP_FUZZ_TIMEOUT seconds (default 5) is a finding too, and
# inputs slower than one second are reported: reading any input must stay linear in its size.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-45}"
shift $(( $# >= 2 ? 2 : 1 ))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in "$build"/tests/fuzz/*Fuzz; do
        targets+=("$(basename "$binary")")
    done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

passed=0
failed=0
for target in "${targets[@]}"; do
    scratch="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings/$target"
    if [ -n "${TONEWISP_FUZZ_RUNS:-}" ]; then
        # From the checked-in seeds alone, so the run is the same on every machine.
        rm -rf "$scratch" "$findings"
        bound=(-runs="$TONEWISP_FUZZ_RUNS" -seed=1)
        echo "=== $target: $TONEWISP_FUZZ_RUNS runs"
    else
        bound=(-max_total_time="$seconds")
        echo "=== $target: ${seconds} s"
    fi
    mkdir -p "$scratch" "$findings"
    if "$build/tests/fuzz/$target" "${bound[@]}" -timeout="${TONEWISP_FUZZ_TIMEOUT:-5}" -report_slow_units=1 -rss_limit_mb=4096 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$scratch" "$here/tests/fuzz/corpus/$target" > "$build/fuzz-$target.log" 2>&1; then
        passed=$((passed + 1))
        grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/fuzz-$target.log" || true
    else
        failed=$((failed + 1))
        tail -n 60 "$build/fuzz-$target.log"
        echo "=== $target: FINDING, input kept in $findings"
    fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
