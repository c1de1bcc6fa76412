#!/bin/sh
# Runs Windows programs under Wine on a virtual display.
#
#   scripts/wine.sh program.exe [arguments]     one program in a session of its own
#   scripts/wine.sh --session command [args]    a command (ctest, say) inside one session: every
#                                               program it starts through this script shares it
#
# A session is a private Wine prefix in a temporary folder and an Xvfb of its own on a free
# display. The prefix is made quiet and self-contained: no crash dialogs, no Mono or Gecko
# installer prompts, no menu entries on the host, no debug channels. Wine's bundled fonts and
# WenQuanYi Micro Hei are copied into its Fonts folder; "Segoe UI" (the toolkit's default
# face, absent from Wine) is substituted by Wine's Tahoma, and "Microsoft YaHei UI" (where the
# toolkit looks for Chinese) by WenQuanYi.
# At the end the Wine server is stopped and the X server is killed by its process id.
#
# The cross build (cmake/mingw-w64.cmake) uses this script as the emulator of its test
# commands, so `ctest` runs the .exe files through it.
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 program.exe [arguments] | --session command [arguments]" >&2
    exit 2
fi

# Inside a session: just run the program.
if [ -n "${VELTRIN_WINE_SESSION:-}" ] && [ "$1" != "--session" ]; then
    exec wine "$@"
fi

session=false
if [ "$1" = "--session" ]; then
    session=true
    shift
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-wine.XXXXXX")
xvfb_pid=""
cleanup() {
    status=$?
    trap - EXIT INT TERM
    if [ -d "$work/prefix" ]; then
        WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
        WINEPREFIX="$work/prefix" wineserver -w 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The X server picks a free display itself and writes its number to descriptor 3.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display <"$work/displayfd" || true
if [ -z "${display:-}" ]; then
    echo "wine.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display"
export WINEPREFIX="$work/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY

wine wineboot --init >"$work/wineboot.log" 2>&1 || {
    echo "wine.sh: wineboot failed:" >&2
    cat "$work/wineboot.log" >&2
    exit 1
}
wineserver -w

fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.ttc /usr/share/wine/fonts/*.fon; do
    [ -e "$f" ] && cp -f "$f" "$fonts/"
done
chinese=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -e "$chinese" ] && cp -f "$chinese" "$fonts/"

cat >"$work/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]
"WenQuanYi Micro Hei & WenQuanYi Micro Hei Mono (TrueType)"="wqy-microhei.ttc"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Segoe UI"="Tahoma"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
REG
wine regedit /S "$(winepath -w "$work/settings.reg")" >/dev/null 2>&1
wineserver -w

export VELTRIN_WINE_SESSION=1
if $session; then
    "$@"
else
    wine "$@"
fi
