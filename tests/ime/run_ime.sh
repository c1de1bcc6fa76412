#!/bin/sh
# Runs a program under a real input method: fcitx5 with Rime pinyin on a private X server and a
# private D-Bus session, in a throw-away home directory. Missing tools fail the test; they
# never skip it (scripts/deps.sh installs them: fcitx5 fcitx5-rime rime-data-pinyin-simp, Xvfb,
# xdotool, dbus).
#
#   run_ime.sh PROGRAM [ARGS...]
#
# Stages: the outer call prepares the home directory and starts the D-Bus session, the Xvfb
# server (tests/window/run_xvfb.sh) and itself again inside both ("--inside"), which starts
# fcitx5, waits until Rime is deployed and runs the program. SDL connects to the input method
# once, when its video starts, so the input method must be fully up before the program.
set -u

here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb xdotool dbus-run-session dbus-send fcitx5 fcitx5-remote; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "run_ime.sh: $tool is missing (scripts/deps.sh installs it)" >&2
            exit 1
        fi
    done
    if [ ! -f /usr/share/rime-data/pinyin_simp.schema.yaml ]; then
        echo "run_ime.sh: Rime's pinyin_simp schema is missing (rime-data-pinyin-simp)" >&2
        exit 1
    fi
    home=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-ime.XXXXXX") || exit 1
    trap 'rm -rf "$home"' EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$home/.config/fcitx5" "$home/.local/share/fcitx5/rime" "$home/runtime"
    chmod 700 "$home/runtime"
    # One group: the US keyboard and Rime, Rime active once the input method is switched on.
    cat >"$home/.config/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=rime

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=rime
Layout=

[GroupOrder]
0=Default
PROFILE
    # Every window shares the input state, so that switching Rime on (fcitx5-remote -o) holds
    # for the test window's input context too.
    cat >"$home/.config/fcitx5/config" <<'CONFIG'
[Behavior]
ShareInputState=All
CONFIG
    # Only the simplified pinyin schema, so that "nihao" gives 你好.
    cat >"$home/.local/share/fcitx5/rime/default.custom.yaml" <<'RIME'
patch:
  schema_list:
    - schema: pinyin_simp
RIME
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
    export XMODIFIERS=@im=fcitx SDL_IM_MODULE=fcitx GTK_IM_MODULE=fcitx QT_IM_MODULE=fcitx
    dbus-run-session -- "$here/../window/run_xvfb.sh" "$0" --inside "$@"
    exit $?
fi
shift

log="$HOME/fcitx5.log"
# Frontends and helpers the test does not use are left off: SDL talks to fcitx over D-Bus.
fcitx5 --disable=wayland,waylandim,xim,ibusfrontend,fcitx4frontend,kimpanel,notificationitem,notifications,clipboard,emoji,quickphrase,spell,unicode,imselector \
    >"$log" 2>&1 &
fcitx=$!
stop() {
    kill "$fcitx" 2>/dev/null
    wait "$fcitx" 2>/dev/null
}
trap stop EXIT
trap 'exit 130' INT TERM

fail() {
    echo "run_ime.sh: $1" >&2
    cat "$log" >&2
    exit 1
}

# Wait for the input method's D-Bus name, then switch it on.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'; do
    kill -0 "$fcitx" 2>/dev/null || fail "fcitx5 ended early"
    [ "$tries" -ge 300 ] && fail "fcitx5 did not take its D-Bus name"
    tries=$((tries + 1))
    sleep 0.1
done
# Rime deploys its schema on start; typing before it is done gives raw letters.
tries=0
until [ -f "$HOME/.local/share/fcitx5/rime/build/pinyin_simp.schema.yaml" ] &&
    [ -f "$HOME/.local/share/fcitx5/rime/installation.yaml" ]; do
    kill -0 "$fcitx" 2>/dev/null || fail "fcitx5 ended early"
    [ "$tries" -ge 600 ] && fail "Rime did not finish deploying"
    tries=$((tries + 1))
    sleep 0.1
done
sleep 0.5
fcitx5-remote -o || fail "fcitx5-remote -o failed"

"$@"
status=$?
if [ "$status" -ne 0 ]; then
    echo "--- fcitx5 log ---" >&2
    cat "$log" >&2
fi
exit "$status"
