#!/usr/bin/env bash
# Starts the standalone program under a virtual display against a private dummy JACK server,
# waits for its window, asks it to quit with SIGTERM and checks that it wrote its state file.
# Usage: smoke.sh <path to the standalone program>. Exit code 77 means skipped: only outside CI
# and scripts/test.sh (CI or TONEWISP_NO_SKIP set), where what the test cannot start fails it.
set -uo pipefail

program="${1:?usage: smoke.sh <standalone program>}"

is_set() {
    case "${1:-}" in
        "" | 0 | false) return 1 ;;
    esac
    return 0
}

no_skip() {
    is_set "${CI:-}" || is_set "${TONEWISP_NO_SKIP:-}"
}

cannot_start() {
    if no_skip; then
        echo "FAILED: $1 (CI or TONEWISP_NO_SKIP is set: this fails, not skips)"
        exit 1
    fi
    echo "SKIPPED: $1 (under CI this fails)"
    exit 77
}

for tool in xvfb-run jackd jack_lsp xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        cannot_start "$tool is not installed (packages xvfb, jackd2, x11-utils)"
    fi
done

if [ "${1:-}" != "--inner" ]; then
    work="$(mktemp -d -t tonewisp-smoke-XXXXXX)"
    server="tonewisp-smoke-$$"
    jack_pid=""

    cleanup() {
        if [ -n "$jack_pid" ]; then
            kill "$jack_pid" 2>/dev/null
            wait "$jack_pid" 2>/dev/null
        fi
        rm -rf "$work"
    }
    trap cleanup EXIT

    export JACK_DEFAULT_SERVER="$server"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 44100 -p 512 >"$work/jackd.log" 2>&1 &
    jack_pid=$!

    # Ready once a client can connect; a server that died already means no JACK here.
    ready=0
    for _ in $(seq 1 50); do
        if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
            ready=1
            break
        fi
        if ! kill -0 "$jack_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ $ready -ne 1 ]; then
        cat "$work/jackd.log"
        cannot_start "jackd could not start a dummy server (its log above)"
    fi

    mkdir -p "$work/home"
    export HOME="$work/home"
    unset XDG_CONFIG_HOME

    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inner "$program"
    status=$?

    if [ $status -ne 0 ]; then
        exit $status
    fi

    state="$HOME/.config/Kestrelwave/Tonewisp/state.xml"
    if [ ! -s "$state" ]; then
        echo "FAILED: no state file at $state"
        exit 1
    fi
    if ! grep -q "<KestrelwaveTonewisp_StandaloneState" "$state"; then
        echo "FAILED: the state file has the wrong root:"
        cat "$state"
        exit 1
    fi

    echo "PASSED: window with the main view shown, audio device opened, quit on SIGTERM, state file written"
    exit 0
fi

# Inside the virtual display.
program="$2"

# JUCE loads libX11 itself and unloads it at exit, so a sanitizer build would report X11's own
# leaks from an unknown module, beyond the reach of the suppressions. Loaded from the start, the
# library stays mapped and its leaks are recognised as X11's.
preload=()
if ldd "$program" 2>/dev/null | grep -q libasan; then
    preload=(env LD_PRELOAD=libX11.so.6 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi

"${preload[@]}" "$program" >"$HOME/program.log" 2>&1 &
pid=$!

found=0
for _ in $(seq 1 150); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tonewisp"'; then
        found=1
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

if [ $found -ne 1 ]; then
    echo "FAILED: the window \"Tonewisp\" did not appear"
    cat "$HOME/program.log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

# The window holds the real main view: at least the editor's 1024 x 768, and its lower area in
# the palette's darkest surface (checked where ImageMagick can read the screen; under CI it must).
width=0
height=0
for _ in $(seq 1 100); do
    for window_id in $(xwininfo -root -tree 2>/dev/null | grep '"Tonewisp"' | awk '{ print $1 }'); do
        info="$(xwininfo -id "$window_id" 2>/dev/null)"
        w="$(echo "$info" | sed -n 's/^ *Width: *//p')"
        h="$(echo "$info" | sed -n 's/^ *Height: *//p')"
        if [ "${w:-0}" -gt "$width" ]; then
            width="$w"
            height="$h"
            left="$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')"
            top="$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')"
        fi
    done
    if [ "$width" -ge 1024 ] && [ "$height" -ge 768 ]; then
        break
    fi
    sleep 0.1
done
if [ "${width:-0}" -lt 1024 ] || [ "${height:-0}" -lt 768 ]; then
    echo "FAILED: the window is ${width}x${height}, smaller than the editor"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi
if ! command -v import >/dev/null 2>&1 || ! command -v convert >/dev/null 2>&1; then
    if no_skip; then
        echo "FAILED: ImageMagick's import and convert are not installed (package imagemagick)"
        kill -KILL "$pid" 2>/dev/null
        exit 1
    fi
    echo "ImageMagick is missing: the drawn main view is not checked"
else
    shot="$HOME/screen.png"
    lower=""
    for _ in $(seq 1 50); do
        if import -window root "$shot" 2>/dev/null; then
            lower="$(convert "$shot" -format "%[pixel:p{$((left + 20)),$((top + height - 60))}]" info: 2>/dev/null)"
            case "$lower" in
                *"29,29,54"*) break ;;
            esac
        fi
        sleep 0.1
    done
    case "$lower" in
        *"29,29,54"*) ;;
        *)
            echo "FAILED: the main view's lower area is not drawn (pixel: $lower)"
            kill -KILL "$pid" 2>/dev/null
            exit 1
            ;;
    esac
fi

# The default device here is the private JACK server: the program's output ports show it opened.
ports=0
for _ in $(seq 1 100); do
    if JACK_NO_START_SERVER=1 jack_lsp 2>/dev/null | grep -q '^Tonewisp:'; then
        ports=1
        break
    fi
    sleep 0.1
done

if [ $ports -ne 1 ]; then
    echo "FAILED: the program did not open the JACK server's audio device"
    cat "$HOME/program.log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

kill -TERM "$pid"

for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: the program did not quit on SIGTERM"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

wait "$pid"
code=$?
if [ $code -ne 0 ]; then
    echo "FAILED: the program exited with $code"
    cat "$HOME/program.log"
    exit 1
fi
exit 0
