#!/bin/sh
# The package lists split into names on purpose wherever they are used unquoted.
# shellcheck disable=SC2086
# Checks the Debian packages the build and tests need and installs the missing ones.
#
#   build and unit tests      cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
#                             libbenchmark-dev
#   veltrin::gpu              libegl-dev libgl-dev (headers for the tests' EGL context; the
#                             library itself loads GL at run time), Mesa's software driver
#                             (libgl1-mesa-dri libegl-mesa0 libopengl0 libglx-mesa0),
#                             libfreetype-dev libfontconfig-dev libpng-dev, glslang-tools
#   fonts                     fonts-dejavu-core, fonts-wqy-microhei (the Chinese labels)
#   veltrin::window           libsdl2-dev; xvfb xauth xdotool for the window tests
#   PNG checks                python3 (an independent decoder in the tests)
#   accessibility tests       at-spi2-core dbus-daemon dbus-bin python3-pyatspi
#                             gir1.2-atspi-2.0 (a real AT-SPI client in a private session bus)
#   peer benchmark            libimgui-dev (Dear ImGui, measured against, never linked by us)
#   input-method tests        fcitx5 fcitx5-rime rime-data-pinyin-simp (pinyin typed into a
#                             real window under Xvfb; installed without recommends)
#   optional                  ccache (faster rebuilds; the build uses it when present)
#
# Behaviour:
#   - nothing missing: exits 0 without touching apt;
#   - as root, or with sudo: installs what is missing, quietly (apt-get -qq); an optional
#     package that cannot be installed is reported and skipped;
#   - otherwise: prints the missing packages and the one command that installs them, and
#     exits 1 when a required package is missing (0 when only optional ones are).
#
# For tests and unusual set-ups:
#   VELTRIN_DEPS_PACKAGES               replaces the required list (space-separated)
#   VELTRIN_DEPS_OPTIONAL               replaces the optional list
#   VELTRIN_DEPS_ASSUME_UNPRIVILEGED=1  never installs; behaves as without root or sudo
set -eu

required="${VELTRIN_DEPS_PACKAGES-cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
libbenchmark-dev
libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libopengl0 libglx-mesa0 glslang-tools
libfreetype-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei
libsdl2-dev xvfb xauth xdotool python3
at-spi2-core dbus-daemon dbus-bin python3-pyatspi gir1.2-atspi-2.0
fcitx5 fcitx5-rime rime-data-pinyin-simp libx11-dev libimgui-dev}"
optional="${VELTRIN_DEPS_OPTIONAL-ccache}"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "deps.sh: this script needs a Debian-based system (dpkg and apt-get)." >&2
    echo "deps.sh: the packages it needs:" $required "(optional:" $optional")" >&2
    exit 1
fi

missing=""
for p in $required; do
    installed "$p" || missing="$missing $p"
done
missing_optional=""
for p in $optional; do
    installed "$p" || missing_optional="$missing_optional $p"
done
missing="${missing# }"
missing_optional="${missing_optional# }"
[ -z "$missing" ] && [ -z "$missing_optional" ] && exit 0

# Who may install: root directly, anyone else through sudo.
SUDO=""
privileged=1
if [ "${VELTRIN_DEPS_ASSUME_UNPRIVILEGED:-0}" = 1 ]; then
    privileged=0
elif [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else privileged=0; fi
fi

if [ "$privileged" = 0 ]; then
    [ -z "$missing_optional" ] ||
        echo "deps.sh: optional, for faster rebuilds: $missing_optional" >&2
    [ -n "$missing" ] || exit 0
    echo "deps.sh: missing packages: $missing" >&2
    echo "deps.sh: install them as root with:" >&2
    echo "  apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing" >&2
    exit 1
fi

# Quiet apt: no progress bars, no dialogs; errors still reach the terminal.
apt_get() {
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -qq -o=Dpkg::Use-Pty=0 "$@"
}
echo "deps.sh: installing: $missing $missing_optional" >&2
if ! apt_get update; then
    [ -n "$missing" ] && exit 1
    echo "deps.sh: could not reach the package lists; building without $missing_optional" >&2
    exit 0
fi
if [ -n "$missing" ]; then
    apt_get install -y --no-install-recommends $missing >/dev/null
fi
for p in $missing_optional; do
    apt_get install -y --no-install-recommends "$p" >/dev/null ||
        echo "deps.sh: optional $p could not be installed; building without it" >&2
done
