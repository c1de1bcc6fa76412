#!/bin/sh
# Runs a program on a private X server: starts Xvfb on a free display (it reports the number
# through -displayfd once it accepts connections), runs the program with DISPLAY set to it,
# then stops that server by its process id. -noreset keeps the server state (root properties
# such as the resource string) when the last client disconnects, as a test's windows come and
# go. Missing tools fail the test; they never skip it.
#
#   run_xvfb.sh PROGRAM [ARGS...]
set -u

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_xvfb.sh: $tool is missing (scripts/deps.sh installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!

stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# -displayfd writes the number followed by a newline when the server is ready.
tries=0
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "run_xvfb.sh: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

DISPLAY=":$(cat "$work/display")" "$@"
status=$?
exit "$status"
