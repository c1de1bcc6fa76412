#!/bin/sh
# Builds the file browser tests with ThreadSanitizer in their own build directory and runs
# them. The browser lists directories on detached worker threads, and a browser may be
# destroyed while its worker is still reading: this run checks that no data race hides there.
#
# Usage: scripts/tsan.sh [build directory]   (default: build-tsan in the repository)
# JOBS sets the build parallelism (default 2).
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build-tsan}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=thread \
    -DVELTRIN_BUILD_BENCH=OFF -DVELTRIN_BUILD_APP=OFF >/dev/null
cmake --build "$dir" --target test_file_browser -j "${JOBS:-2}"
# halt_on_error: the first report fails the run; exitcode makes any report fail it.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "$dir/tests/test_file_browser"
