#!/bin/bash
# End to end in a Wayland session: weston on its headless backend with
# XWayland. Kadrix asked for no platform chooses X11, that is XWayland, and
# Wayland where the X server named in DISPLAY is gone; on
# Qt's Wayland platform (the user's choice) it stores the place it was given,
# not one the compositor made up, and the window's size.
#
# Compositors refuse to run as root: run as root, the test makes a system user
# of its own (kadrix-e2e) once and goes on as that user.
#
# Weston places every toplevel itself, X11 ones too, and publishes no frame
# extents, and its XWayland dies of synthetic input (xdotool): whether the
# window stands exactly where it was put under XWayland is for the X11
# placement test and the desktops the README names.
#
# usage: wayland.sh WAYLAND-WINDOW-BINARY
set -u
SKIP=77

if [ $# -ne 1 ]; then
    echo "usage: $0 WAYLAND-WINDOW-BINARY" >&2
    exit 2
fi
command -v weston >/dev/null && command -v Xwayland >/dev/null || {
    echo "SKIPPED: weston and Xwayland are not installed (scripts/install-deps.sh)"
    exit "$SKIP"
}
binary=$(realpath "$1")

if [ "$(id -u)" -eq 0 ]; then
    user=kadrix-e2e
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
            { echo "FAILED: cannot create the user $user"; exit 1; }
    fi
    [ -x "$binary" ] && setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$binary" || {
        echo "SKIPPED: $user cannot run $binary (a folder on the way is closed to others)"
        exit "$SKIP"
    }
    exec setpriv --reuid="$user" --regid="$user" --clear-groups -- "$BASH" "$0" "$binary"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kadrix-wayland.XXXXXX") || { echo "FAILED: no temporary folder"; exit 1; }
chmod 700 "$dir"
mkdir -m 700 "$dir/home" "$dir/config" "$dir/runtime"
WESTON_PID=
finish()
{
    local status=$?
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    if [ "$status" -ne 0 ]; then
        echo "Logs kept in $dir"
    else
        rm -rf "$dir"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
fail()
{
    echo "FAILED: $*"
    exit 1
}

# The program must never see, let alone write, the real user's settings.
export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/runtime
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
export XDG_SESSION_TYPE=wayland

echo "- starting weston with XWayland"
weston --backend=headless-backend.so --xwayland --socket=kadrix-wayland --idle-time=0 \
    --width=1024 --height=768 --log="$dir/weston.log" >/dev/null 2>&1 &
WESTON_PID=$!
deadline=$((SECONDS + 30))
display=
until [ -S "$XDG_RUNTIME_DIR/kadrix-wayland" ] && [ -n "$display" ]; do
    kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended: $(cat "$dir/weston.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "weston did not start in 30s"
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" 2>/dev/null)
    sleep 0.1
done
export WAYLAND_DISPLAY=kadrix-wayland DISPLAY=$display
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$binary").conf

echo "- the platform chosen in a Wayland session with XWayland"
platform=$(cd "$dir" && timeout 60 "$binary" 2>>"$dir/window.log") || fail "the window did not close: $platform"
[ "$platform" = xcb ] || fail "Kadrix chose $platform, not XWayland"

echo "- the place kept on the Wayland platform"
mkdir -p "$XDG_CONFIG_HOME/Orvanta"
printf '[TMainForm]\nNormPos="300,200,900,400"\n' >"$store"
platform=$(cd "$dir" && QT_QPA_PLATFORM=wayland timeout 60 "$binary" 2>>"$dir/window.log") ||
    fail "the window did not close: $platform"
[ "$platform" = wayland ] || fail "the window ran on $platform, not on wayland"
grep -qxF 'NormPos="300,200,900,400"' "$store" || fail "NormPos is not the place given: $(grep '^NormPos=' "$store")"

echo "- an X server that is gone leaves Wayland"
platform=$(cd "$dir" && DISPLAY=:$((${display#:} + 50)) timeout 60 "$binary" 2>>"$dir/window.log") ||
    fail "the window did not close: $platform"
[ "$platform" = wayland ] || fail "with no X server the window ran on $platform, not on wayland"

echo "- the user's choice of platform wins"
platform=$(cd "$dir" && timeout 60 "$binary" -platform wayland 2>>"$dir/window.log") ||
    fail "the window did not close: $platform"
[ "$platform" = wayland ] || fail "-platform wayland gave $platform"

echo "PASSED"
