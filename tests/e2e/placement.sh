#!/bin/bash
# End to end: where the real window stands, frame included, with the window
# manager of SESSION_WM (openbox by default, or none). The first start puts
# the outer rectangle at its designed place; a move and a resize made through
# the window manager stick; the rectangle kept at Exit comes back exactly,
# start after start.
#
# usage: placement.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/x11session.sh"
e2e_begin "placement-$SESSION_WM" "$@"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf

# usage: stays_at "X Y WIDTH HEIGHT" WHAT
# The window reaches the rectangle and is not moved away from it later.
stays_at()
{
    wait_outer_rect "$MAIN_WINDOW" "$1" "$2"
    sleep 1.5
    outer_rect "$MAIN_WINDOW"
    [ "$OUTER_RECT" = "$1" ] || session_fail "$2: the window moved on to $OUTER_RECT from $1"
}

# usage: stored_normpos "X Y WIDTH HEIGHT"
stored_normpos()
{
    local x y w h
    read -r x y w h <<<"$1"
    grep -qxF "NormPos=\"$x,$y,$((x + w)),$((y + h))\"" "$store" ||
        session_fail "NormPos is not $1: $(grep '^NormPos=' "$store")"
}

kadrix_start "$KADRIX"
session_step "checking the first place"
stays_at "168 108 544 140" "first start"

session_step "moving the window through the window manager"
x xdotool windowmove "$MAIN_WINDOW" 300 200 || session_fail "xdotool cannot move the window"
settled_outer_rect "$MAIN_WINDOW"
moved=$OUTER_RECT
[ "$moved" != "168 108 544 140" ] || session_fail "the move was undone"
session_step "resizing the window through the window manager"
x xdotool windowsize "$MAIN_WINDOW" 600 220 || session_fail "xdotool cannot resize the window"
settled_outer_rect "$MAIN_WINDOW"
kept=$OUTER_RECT
read -r _ _ width height <<<"$kept"
[ "${moved% * *}" = "${kept% * *}" ] || session_fail "the resize moved the window from $moved to $kept"
[ "$width" -gt 544 ] && [ "$height" -gt 140 ] || session_fail "the resize was undone: $kept"

session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
stored_normpos "$kept"

for run in 1 2 3; do
    kadrix_start "$KADRIX"
    session_step "checking the place of restart $run"
    stays_at "$kept" "restart $run"
    exit_through_menu
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
    stored_normpos "$kept"
done

echo "PASSED"
