#!/bin/sh
# Installs the Debian packages the build and tests need, only when one is missing.
#
#   build and unit tests      cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev
#                             libbenchmark-dev
#   veltrin::gpu              libegl-dev libgl-dev (headers for the tests' EGL context; the
#                             library itself loads GL at run time), Mesa's software driver
#                             (libgl1-mesa-dri libegl-mesa0 libopengl0 libglx-mesa0),
#                             libfreetype-dev libfontconfig-dev libpng-dev, glslang-tools
#   fonts                     fonts-dejavu-core, fonts-wqy-microhei (the Chinese labels)
#   veltrin::window           libsdl2-dev; xvfb xauth xdotool for the window tests
#   PNG checks                python3 (an independent decoder in the tests)
set -eu
packages="cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libopengl0 libglx-mesa0 glslang-tools
libfreetype-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei
libsdl2-dev xvfb xauth xdotool python3"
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
