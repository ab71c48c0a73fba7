#!/usr/bin/env bash
# Starts the standalone program under a virtual display against a private dummy JACK server,
# waits for its window, asks it to quit with SIGTERM and checks that it wrote its state file.
# Usage: smoke.sh <path to the standalone program>. Exit code 77 means skipped.
set -uo pipefail

program="${1:?usage: smoke.sh <standalone program>}"
skip=77

for tool in xvfb-run jackd jack_lsp xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (packages xvfb, jackd2, x11-utils)"
        exit $skip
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
        echo "SKIPPED: jackd could not start a dummy server:"
        cat "$work/jackd.log"
        exit $skip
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

    echo "PASSED: window shown, audio device opened, quit on SIGTERM, state file written"
    exit 0
fi

# Inside the virtual display.
program="$2"
"$program" >"$HOME/program.log" 2>&1 &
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
