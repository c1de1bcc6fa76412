#!/bin/sh
# The Windows build: cross-compiles the toolkit, the self-check, the examples (the gallery
# among them) and the Windows tests with mingw-w64 into build-win, then runs the tests
# labelled "wine" under Wine on a virtual display (one Wine session for the whole run, see
# scripts/wine.sh).
#
#   scripts/windows.sh [build directory]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${VELTRIN_JOBS:-2}

scripts/deps-windows.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" \
    -DVELTRIN_BUILD_BENCH=OFF -DVELTRIN_BUILD_EXAMPLES=ON -DVELTRIN_BUILD_GPU=ON \
    -DVELTRIN_BUILD_WINDOW=ON -DVELTRIN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
scripts/wine.sh --session ctest --test-dir "$build" -L wine --output-on-failure -j "$jobs"
