#!/usr/bin/env bash
# Starts the standalone program with no display to show its window on: it must say so and exit
# with code 1, without crashing and without touching the state it saved before.
# Usage: no-display.sh <path to the standalone program>.
set -uo pipefail

program="${1:?usage: no-display.sh <standalone program>}"
home="$(mktemp -d -t tonewisp-nodisplay-XXXXXX)"
trap 'rm -rf "$home"' EXIT
state="$home/.config/Kestrelwave/Tonewisp/state.xml"
mkdir -p "$(dirname "$state")"
printf 'saved before\n' >"$state"

# A display that cannot exist: with DISPLAY unset the program would try :0, where another test's
# X server may be running.
output="$(env -u WAYLAND_DISPLAY DISPLAY=:64999 HOME="$home" timeout 60 "$program" 2>&1)"
code=$?

if [ "$code" -ne 1 ]; then
    echo "FAILED: exit code $code, expected 1"
    echo "$output"
    exit 1
fi

if ! grep -q "no display" <<<"$output"; then
    echo "FAILED: no message about the missing display"
    echo "$output"
    exit 1
fi

if [ "$(cat "$state")" != "saved before" ] || [ "$(find "$(dirname "$state")" -type f | wc -l)" -ne 1 ]; then
    echo "FAILED: the saved state was touched:"
    ls -la "$(dirname "$state")"
    exit 1
fi

echo "PASSED"
