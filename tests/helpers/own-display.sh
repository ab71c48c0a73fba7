#!/usr/bin/env bash
# Runs one test process on a virtual X server of its own. Tests run in parallel, and on a shared
# display a window opened by one process takes the keyboard focus from another's (there is no
# window manager to arbitrate), which ends a text entry under test at a random moment.
# Listing the tests needs no display; without Xvfb the process uses whatever DISPLAY is set.
set -u

case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
esac

if ! command -v Xvfb > /dev/null 2>&1; then
    exec "$@"
fi

displayFile="$(mktemp)"
# -displayfd picks a free display number itself and writes it once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$displayFile" 2> /dev/null &
server=$!

for _ in $(seq 1 200); do
    [ -s "$displayFile" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.05
done

number="$(tr -dc '0-9' < "$displayFile")"
rm -f "$displayFile"

if [ -z "$number" ]; then
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
    echo "own-display.sh: Xvfb did not start, using DISPLAY=${DISPLAY:-unset}" >&2
    exec "$@"
fi

DISPLAY=":$number" "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit "$status"
