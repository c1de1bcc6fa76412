#!/bin/sh
# The gallery's CPU use while idle: starts it in a window on a private Xvfb (run_xvfb.sh), lets
# it settle, then reads its CPU time (user + system, from /proc) before and after a quiet
# period with no input at all. A measurement for the record, not a test: it prints the figure.
#
#   gallery_idle_cpu.sh GALLERY [SECONDS] [PAGE]     default: 5 seconds on the "basic" page
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != "--inside" ]; then
    exec "$here/run_xvfb.sh" "$0" --inside "$@"
fi
shift
gallery=$1
seconds=${2:-5}
page=${3:-basic}

cpu_ticks() {
    # Fields 14 and 15 of /proc/PID/stat (utime, stime), counted after the command name,
    # which may itself hold spaces.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

"$gallery" --page "$page" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
sleep 3  # start-up: context, glyph atlas, first frames
if ! kill -0 "$pid" 2>/dev/null; then
    echo "gallery_idle_cpu.sh: the gallery did not start" >&2
    exit 1
fi
ticks=$(getconf CLK_TCK)
start_total=$(cpu_ticks "$pid")
start_time=$(date +%s.%N)
sleep "$seconds"
end_total=$(cpu_ticks "$pid")
end_time=$(date +%s.%N)
awk -v a="$start_total" -v b="$end_total" -v t="$ticks" -v s="$start_time" -v e="$end_time" \
    -v page="$page" 'BEGIN {
        cpu = (b - a) / t; wall = e - s;
        printf "gallery idle on page %s: %.2f CPU seconds in %.1f s (%.1f %% of one core)\n",
               page, cpu, wall, 100 * cpu / wall }'
