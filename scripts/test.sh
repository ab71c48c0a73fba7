#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the normal build and in the
# AddressSanitizer + UndefinedBehaviorSanitizer build; then the concurrency tests under
# ThreadSanitizer. The fuzz targets run with scripts/fuzz.sh (README, Development).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"

jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite()
{
    local dir="$1"
    shift
    "$here/scripts/build.sh" "$dir" "$@"
    (cd "$dir" && ctest --output-on-failure --no-tests=error --parallel "$jobs")
}

run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTONEWISP_SANITIZE=ON -DTONEWISP_BUILD_BENCHMARKS=OFF

# Concurrency tests under ThreadSanitizer: a build of the library and that one binary only.
"$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEWISP_TSAN=ON
TSAN_OPTIONS="suppressions=$here/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    "$here/build-tsan/tests/concurrency/TonewispConcurrencyTests"
