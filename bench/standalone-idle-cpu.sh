#!/bin/sh
# What the standalone program's message thread costs while its window is open and idle: starts the
# program under Xvfb with a fresh HOME, lets it settle, then reads the main (message) thread's
# CPU time from /proc over the measured seconds and prints it as a share of one core, and how often
# it woke up (its voluntary context switches) per second.
#
# Usage: bench/standalone-idle-cpu.sh [build folder] [seconds]   (defaults: build, 60)
set -eu

build=${1:-build}
seconds=${2:-60}
app=$(find "$build" -path '*Standalone/Tonewisp' -type f | head -n 1)

if [ -z "$app" ]; then
    echo "no standalone program below $build" >&2
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" sh -c '
    app=$1; seconds=$2
    "$app" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    ticks() { awk "{ print \$14 + \$15 }" "/proc/$pid/task/$pid/stat"; }
    wakes() { awk "/^voluntary_ctxt_switches/ { print \$2 }" "/proc/$pid/task/$pid/status"; }
    start=$(ticks)
    startWakes=$(wakes)
    sleep "$seconds"
    end=$(ticks)
    endWakes=$(wakes)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v t="$((end - start))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        "BEGIN { printf \"message thread: %.2f s of CPU in %d s = %.2f %% of one core\\n\", t / hz, s, 100 * t / hz / s }"
    awk -v w="$((endWakes - startWakes))" -v s="$seconds" \
        "BEGIN { printf \"message thread: %d wake-ups in %d s = %.1f per second\\n\", w, s, w / s }"
' sh "$app" "$seconds"
