#!/bin/sh
# Installs what is missing, builds the gallery and starts it: every control of veltrin::ui in
# a window. Arguments go to the gallery (--page NAME, --light, --trace, or --screenshot FILE
# to render a page to a PNG without a display).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target gallery
case " $* " in
    *" --screenshot "*) ;;
    *)
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "gallery.sh: no display (DISPLAY or WAYLAND_DISPLAY); run it on a desktop," >&2
            echo "  or render a page without one: scripts/gallery.sh --screenshot page.png" >&2
            exit 1
        fi
        ;;
esac
exec build/examples/gallery "$@"
