#!/usr/bin/env bash
# Builds the normal build and writes the interface's snapshots (the suites named Snapshot*) as PNG
# files into build/snapshots/, on a virtual display.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

out="$here/build/snapshots"
rm -rf "$out"
mkdir -p "$out"

TONEWISP_SNAPSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$here/build/tests/TonewispTests" --gtest_filter='Snapshot*:*/Snapshot*.*'

echo "Snapshots in $out:"
ls "$out"
