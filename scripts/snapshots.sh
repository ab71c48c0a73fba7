#!/usr/bin/env bash
# Builds the normal build and writes the interface's pictures as PNG files into build/snapshots/:
# those of the snapshot program (tests/snapshots/) on a virtual display, and one of the standalone
# program's window. Fails when any picture cannot be written; lists them at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

out="$here/build/snapshots"
rm -rf "$out"
mkdir -p "$out"

xvfb-run -a -s "-screen 0 1920x1200x24" "$here/build/tests/TonewispSnapshots" "$out"

# The real standalone program's window, as a window manager-less desktop shows it, with a fresh
# home folder so that no saved state changes what it shows. Taken once the window is there and
# its lower area is drawn in the palette's darkest surface.
app="$here/build/Tonewisp_artefacts/RelWithDebInfo/Standalone/Tonewisp"
for tool in import convert xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "snapshots.sh: $tool is missing (packages imagemagick, x11-utils)" >&2
        exit 1
    fi
done
if [ ! -x "$app" ]; then
    echo "snapshots.sh: no standalone program at $app" >&2
    exit 1
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    "$1" >"$HOME/program.log" 2>&1 &
    pid=$!
    shot="$2"
    taken=0
    for _ in $(seq 1 300); do
        id="$(xwininfo -root -tree 2>/dev/null | grep "\"Tonewisp\"" | awk "{ print \$1 }" | head -n 1)"
        if [ -n "$id" ]; then
            info="$(xwininfo -id "$id" 2>/dev/null)"
            left="$(echo "$info" | sed -n "s/^ *Absolute upper-left X: *//p")"
            top="$(echo "$info" | sed -n "s/^ *Absolute upper-left Y: *//p")"
            height="$(echo "$info" | sed -n "s/^ *Height: *//p")"
            if [ -n "$height" ] && import -window root "$shot" 2>/dev/null; then
                pixel="$(convert "$shot" -format "%[pixel:p{$((left + 20)),$((top + height - 60))}]" info: 2>/dev/null)"
                case "$pixel" in
                    *"29,29,54"*) taken=1; break ;;
                esac
            fi
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ "$taken" -ne 1 ]; then
        rm -f "$shot"
        echo "snapshots.sh: the standalone window did not appear drawn:" >&2
        cat "$HOME/program.log" >&2
        exit 1
    fi
' bash "$app" "$out/standalone-window.png"

echo "Snapshots in $out:"
ls "$out"
