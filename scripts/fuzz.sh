#!/bin/sh
# Builds the libFuzzer targets with clang and runs each of them for a bounded time.
#
#   scripts/fuzz.sh [seconds] [build-dir] [target...]     (defaults: 60, build-fuzz, all)
#
#   seconds    the whole run's fuzzing time, shared equally by the targets run (at least 10
#              seconds each); building is not counted
#   target     text_field, scene, canvas, ui, input_translation (the fuzz_ prefix may be given)
#
# Each fuzzer works on a scratch copy of its seed corpus (fuzz/corpus/<target>, when there is
# one) in <build-dir>/fuzz-corpus/<target>, never on the committed seeds, so runs in different
# build directories do not disturb each other. The exit status is non-zero on any crash,
# sanitizer report, leak, hang or broken invariant in any target; every target runs even after
# one has failed, and a failing input is left in <build-dir>/fuzz-artifacts/<target>.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
if [ $# -gt 2 ]; then
    shift 2
    targets=$*
else
    targets="text_field scene canvas ui input_translation"
fi

count=0
names=""
for target in $targets; do
    target=${target#fuzz_}
    if [ ! -f "$root/fuzz/fuzz_$target.cpp" ]; then
        echo "fuzz.sh: no fuzz target '$target'" >&2
        exit 2
    fi
    names="$names $target"
    count=$((count + 1))
done
each=$((seconds / count))
[ "$each" -ge 10 ] || each=10

CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRIN_BUILD_FUZZ=ON -DVELTRIN_BUILD_TESTS=OFF -DVELTRIN_BUILD_BENCH=OFF \
    -DVELTRIN_BUILD_APP=OFF >/dev/null
build_targets=""
for target in $names; do
    build_targets="$build_targets fuzz_$target"
done
# shellcheck disable=SC2086 # target names are single words
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-2}" --target $build_targets

status=0
for target in $names; do
    corpus=$build/fuzz-corpus/$target
    artifacts=$build/fuzz-artifacts/$target
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    if [ -d "$root/fuzz/corpus/$target" ]; then
        cp "$root/fuzz/corpus/$target"/* "$corpus"/
    fi
    echo "== fuzz_$target: $each s"
    result=0
    "$build/fuzz/fuzz_$target" -max_total_time="$each" -timeout=10 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" || result=$?
    if [ "$result" -ne 0 ]; then
        echo "fuzz_$target failed (exit $result); inputs in $artifacts" >&2
        status=$result
    fi
done
exit "$status"
