#!/usr/bin/env bash
# Builds the normal build and writes the interface's snapshots (the suites named Snapshot*) as PNG
# files into build/snapshots/, on a virtual display, and a picture of the standalone program's window.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

out="$here/build/snapshots"
rm -rf "$out"
mkdir -p "$out"

TONEWISP_SNAPSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$here/build/tests/TonewispTests" --gtest_filter='Snapshot*:*/Snapshot*.*'

# The real standalone program's window, as a window manager-less desktop shows it, with a fresh
# home folder so that no saved state changes what it shows.
app="$(find "$here/build" -path '*Standalone/Tonewisp' -type f | head -n 1)"
if [ -n "$app" ] && command -v import >/dev/null; then
    home="$(mktemp -d)"
    HOME="$home" xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
        "$1" >/dev/null 2>&1 &
        pid=$!
        sleep 8
        import -window root "$2"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    ' sh "$app" "$out/standalone-window.png" || echo "no picture of the standalone window" >&2
    rm -rf "$home"
fi

echo "Snapshots in $out:"
ls "$out"
