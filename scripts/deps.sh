#!/bin/sh
# Installs the Debian packages the build and tests need, only when one is missing.
set -eu
packages="cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi
