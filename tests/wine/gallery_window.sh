#!/bin/sh
# The Windows gallery's interactive run under Wine: it opens its window, draws frames (its
# --trace lines) and ends cleanly, exit status 0, when the window is closed with Alt+F4 (a
# WM_SYSKEYDOWN that the window hands on to Windows, which closes it). With a client program,
# that program runs while the window is open and must pass too (the UI Automation client
# walking the gallery's tree from its own process).
#
#   gallery_window.sh gallery.exe [client.exe]
#
# Runs inside a Wine session (scripts/wine.sh --session), starting one if it is not in one.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELTRIN_WINE_SESSION:-}" ]; then
    exec "$here/../../scripts/wine.sh" --session "$0" "$@"
fi
gallery=$1
client=${2:-}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

wine "$gallery" --trace 2>"$log" &
pid=$!
window=""
for _ in $(seq 1 120); do
    window=$(xdotool search --name "^veltrin::ui gallery$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && grep -q "^frame at" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$window" ] || ! grep -q "^frame at" "$log"; then
    echo "FAIL: no window with drawn frames"
    cat "$log"
    kill "$pid" 2>/dev/null
    exit 1
fi
echo "window $window drew $(grep -c '^frame at' "$log") frames"

if [ -n "$client" ]; then
    if ! timeout 90 wine "$client"; then
        echo "FAIL: $client"
        kill "$pid" 2>/dev/null
        exit 1
    fi
fi

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: still running 20 s after Alt+F4"
    kill "$pid"
    exit 1
fi
wait "$pid"
status=$?
if [ "$status" -ne 0 ] || grep -q "^gallery:" "$log"; then
    echo "FAIL: exit status $status"
    cat "$log"
    exit 1
fi
echo "closed cleanly"
