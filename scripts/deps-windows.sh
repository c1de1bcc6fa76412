#!/bin/sh
# Installs the Debian packages of the Windows cross build, only when one is missing.
#
#   cross compilers       mingw-w64 (x86_64-w64-mingw32-g++-posix and friends)
#   test sources          googletest (the sources in /usr/src/googletest, compiled by the
#                         cross build itself)
#   running the .exe      wine, wine64; xvfb and xauth for the virtual display
#   fonts                 fonts-wine (Wine's Tahoma and friends), fonts-wqy-microhei
#                         (Chinese labels under Wine)
#   PNG checks            python3 (decodes the files the Windows encoder wrote)
#   build                 cmake ninja-build ccache
set -eu
packages="cmake ninja-build ccache mingw-w64 googletest wine wine64 xvfb xauth
fonts-wine fonts-wqy-microhei python3"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
