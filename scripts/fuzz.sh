#!/bin/sh
# Builds the libFuzzer targets with clang and runs the text field fuzzer for a bounded time.
#
#   scripts/fuzz.sh [seconds] [build-dir]     (defaults: 60, build-fuzz)
#
# The fuzzer works on a scratch copy of the seed corpus in <build-dir>/fuzz-corpus, never on
# the committed seeds, so runs in different build directories do not disturb each other. The
# exit status is non-zero on any crash, sanitizer report, leak, hang or broken invariant; the
# failing input is left in <build-dir>/fuzz-artifacts.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}

CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRIN_BUILD_FUZZ=ON -DVELTRIN_BUILD_TESTS=OFF -DVELTRIN_BUILD_BENCH=OFF \
    -DVELTRIN_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target fuzz_text_field -j "${FUZZ_BUILD_JOBS:-2}"

corpus=$build/fuzz-corpus/text_field
artifacts=$build/fuzz-artifacts
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
cp "$root"/fuzz/corpus/text_field/* "$corpus"/

status=0
"$build/fuzz/fuzz_text_field" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz_text_field failed (exit $status); inputs in $artifacts" >&2
fi
exit "$status"
