#!/bin/sh
# Builds the self-check executable and runs it.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target veltrin-widgets
exec build/app/veltrin-widgets
