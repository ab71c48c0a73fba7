#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the normal build and in the
# AddressSanitizer + UndefinedBehaviorSanitizer build; then the concurrency tests under
# ThreadSanitizer and a bounded run of every fuzz target (README, Development).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"

# Formatting first: any file of ours that clang-format (the repository's .clang-format) would change
# fails the run before anything is built.
format_check()
{
    local files
    mapfile -t files < <(cd "$here" && git ls-files -- '*.cpp' '*.h' ':!:uikit/assets/*')
    (cd "$here" && clang-format-14 --dry-run --Werror "${files[@]}")
}
format_check

jobs="$(nproc)"
# A test that cannot start what it needs (a display, jackd, a tool) fails here instead of
# skipping: a green run means that the interface was tested.
export TONEWISP_NO_SKIP=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite()
{
    local dir="$1"
    shift
    "$here/scripts/build.sh" "$dir" "$@"
    # The interface tests open windows: every suite runs on a virtual display of its own. The label
    # summary at the end counts the tests run per binary (interface, engine, ...).
    (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --no-tests=error --parallel "$jobs")
}

# Every build here treats a warning in the project's own code as an error (off in other builds).
run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEWISP_WERROR=ON

# The interface's pictures, once, from the normal build: fails when one cannot be written.
"$here/scripts/snapshots.sh"

# The sanitizer build: every test and every fuzz target in one clang build with AddressSanitizer
# and UndefinedBehaviorSanitizer, so the project and JUCE are compiled once for both stages.
fuzz="$here/build-sanitize"
run_suite "$fuzz" -DCMAKE_BUILD_TYPE=Debug -DTONEWISP_SANITIZE=ON -DTONEWISP_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTONEWISP_BUILD_BENCHMARKS=OFF \
    -DTONEWISP_WERROR=ON

# Concurrency tests under ThreadSanitizer: a build of the library and that one binary only.
"$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEWISP_TSAN=ON -DTONEWISP_WERROR=ON
TSAN_OPTIONS="suppressions=$here/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    "$here/build-tsan/tests/concurrency/TonewispConcurrencyTests"

# Every fuzz target over a fixed number of inputs from a fixed seed, so a finding in CI shows the
# same way on a developer's machine. A target missing from the list still runs, over 5000 inputs.
# Each run is single-threaded: one per core at a time, each one's output printed whole when it ends.
declare -A fuzz_runs=(
    [KWChordListFuzz]=20000
    [KWCodecsFuzz]=100000
    [KWPresetsFileFuzz]=5000
    [KWPresetsLoadFuzz]=5000
    [KWProcessBlockFuzz]=10000
    [KWRecognizerFuzz]=20000
    [KWSafeXmlFuzz]=50000
    [KWStateFuzz]=5000
    [KWStateXmlFuzz]=10000
)
declare -A fuzz_pids=()
fuzz_failed=0
fuzz_report()
{
    local pid target
    wait -n -p pid "${!fuzz_pids[@]}" || fuzz_failed=$((fuzz_failed + 1))
    target="${fuzz_pids[$pid]}"
    unset "fuzz_pids[$pid]"
    cat "$fuzz/fuzz-run-$target.out"
}
for binary in "$fuzz"/tests/fuzz/*Fuzz; do
    target="$(basename "$binary")"
    while [ "${#fuzz_pids[@]}" -ge "$jobs" ]; do
        fuzz_report
    done
    TONEWISP_FUZZ_RUNS="${fuzz_runs[$target]:-5000}" "$here/scripts/fuzz.sh" "$fuzz" 0 "$target" \
        > "$fuzz/fuzz-run-$target.out" 2>&1 &
    fuzz_pids[$!]="$target"
done
while [ "${#fuzz_pids[@]}" -gt 0 ]; do
    fuzz_report
done
echo "fuzz targets with a finding: $fuzz_failed"
[ "$fuzz_failed" -eq 0 ]
