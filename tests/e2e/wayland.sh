#!/bin/bash
# End to end in a Wayland session: weston on its headless backend with
# XWayland. Kadrix asked for no platform chooses X11, that is XWayland, and
# Wayland where the X server named in DISPLAY is gone; on
# Qt's Wayland platform (the user's choice) it stores the place it was given,
# not one the compositor made up, and the window's size.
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
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/westonsession.sh"
weston_as_user "$0" "$binary" -- "$binary"

fail()
{
    weston_fail "$@"
}

echo "- starting weston with XWayland"
weston_start wayland --xwayland
display=$DISPLAY
dir=$WESTON_DIR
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
