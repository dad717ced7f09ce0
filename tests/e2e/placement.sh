#!/bin/bash
# End to end: where the real window stands, frame included, with the window
# manager of SESSION_WM (openbox by default, xfwm4, marco, fluxbox, or none).
# The first start puts the outer rectangle at its designed place; the Open
# dialog opens at the same place every time; a move and
# a resize made through the window manager stick; the rectangle kept at Exit
# comes back exactly, start after start; so does a window put flush into each
# corner of the screen, where a window manager pushes back any window whose
# frame it did not allow for; so does the normal rectangle of a window closed
# maximised by the window manager; a stored place with the title bar off the
# screen comes back with the title bar on it.
#
# usage: placement.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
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

# usage: restarts_at "X Y WIDTH HEIGHT" WHAT
# Leaves through File > Exit and starts again three times: the window comes
# back at the rectangle every time, and that is what is stored.
restarts_at()
{
    local run
    session_step "leaving through File > Exit ($2)"
    exit_through_menu
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
    stored_normpos "$1"
    for run in 1 2 3; do
        kadrix_start "$KADRIX"
        session_step "checking the place of restart $run ($2)"
        stays_at "$1" "$2, restart $run"
        exit_through_menu
        [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
        stored_normpos "$1"
    done
}

# usage: put_outer_at X Y
# Moves the window so that its frame's top-left corner stands at X Y: xdotool
# moves the window itself, inside the frame.
put_outer_at()
{
    local extents left=0 right=0 top=0 bottom=0
    extents=$(x xprop -id "$MAIN_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
    [ -n "$extents" ] && IFS=', ' read -r left right top bottom <<<"$extents"
    x xdotool windowmove "$MAIN_WINDOW" $(($1 + left)) $(($2 + top)) || session_fail "xdotool cannot move the window"
}

# Under Qt's scale factor SESSION_SCALE the window's logical rectangle is
# stored, and on screen it is that rectangle times the scale, in device
# pixels: its place exactly, its size within the one pixel that Qt's whole
# logical pixels can miss (at 2 a window can only be an even number of device
# pixels high). Start after start, the window stays put to the pixel.
if [ "${SESSION_SCALE:-1}" != 1 ]; then
    scaled()
    {
        awk -v s="$SESSION_SCALE" '{ for (i = 1; i <= NF; ++i) printf "%s%d", (i > 1 ? " " : ""), $i * s + 0.5 }' <<<"$1"
    }
    kadrix_start "$KADRIX"
    session_step "checking the first place at scale $SESSION_SCALE"
    read -r wx wy ww wh <<<"$(scaled "168 108 544 140")"
    wait_outer_rect_near()
    {
        local deadline=$((SECONDS + SESSION_WAIT)) x y w h
        while :; do
            outer_rect "$MAIN_WINDOW"
            read -r x y w h <<<"$OUTER_RECT"
            [ "$x $y" = "$wx $wy" ] && [ $((w - ww)) -ge -1 ] && [ $((w - ww)) -le 1 ] &&
                [ $((h - wh)) -ge -1 ] && [ $((h - wh)) -le 1 ] && return 0
            [ "$SECONDS" -lt "$deadline" ] || session_fail "the window stands at $OUTER_RECT, not at $wx $wy $ww $wh"
            sleep 0.05
        done
    }
    wait_outer_rect_near
    sleep 1.5
    settled_outer_rect "$MAIN_WINDOW"
    first=$OUTER_RECT
    wait_outer_rect_near
    exit_through_menu
    stored_normpos "168 108 544 140"
    grep -qF "NormPos%28${SESSION_SCREEN}%29=" "$store" ||
        session_fail "no NormPos for the screen of ${SESSION_SCREEN}: $(grep '^NormPos' "$store")"
    for run in 1 2 3; do
        kadrix_start "$KADRIX"
        session_step "checking the place of restart $run at scale $SESSION_SCALE"
        stays_at "$first" "restart $run"
        exit_through_menu
        stored_normpos "168 108 544 140"
    done
    echo "PASSED"
    exit 0
fi

kadrix_start "$KADRIX"
session_step "checking the first place"
stays_at "168 108 544 140" "first start"

# The Open dialog stands at the same place each time it opens: centred, its
# top a third of the way down the room left, frame included where the window
# manager tells its frame before it maps a window (fluxbox does not).
read -r screen_width screen_height < <(x xdotool getdisplaygeometry)
dialog_place=
for opening in 1 2 3; do
    session_step "opening the Open dialog, time $opening"
    file_menu_item open
    wait_new_window "$WINDOWS_BEFORE_ITEM" "the Open dialog"
    dialog=$NEW_WINDOW
    settled_outer_rect "$dialog"
    if [ -z "$dialog_place" ]; then
        dialog_place=$OUTER_RECT
        read -r dx dy dw dh <<<"$OUTER_RECT"
        if [ "$SESSION_WM" != fluxbox ]; then
            [ "$dx $dy" = "$(((screen_width - dw) / 2)) $(((screen_height - dh) / 3))" ] ||
                session_fail "the Open dialog stands at $OUTER_RECT on a screen of ${screen_width}x$screen_height"
        fi
    fi
    [ "$OUTER_RECT" = "$dialog_place" ] ||
        session_fail "the Open dialog stands at $OUTER_RECT at opening $opening, at $dialog_place at the first"
    focus_window "$dialog"
    x xdotool key --clearmodifiers Escape || session_fail "xdotool cannot type"
    wait_window_gone "$dialog" "the Open dialog"
done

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
restarts_at "$kept" "after a move and a resize"

# usage: wait_wm_state ID WORD WHAT
# Waits for the window manager to say it has the window in that state: one
# of _NET_WM_STATE's words, or Iconic for WM_STATE.
wait_wm_state()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    until x xprop -id "$1" _NET_WM_STATE WM_STATE 2>/dev/null | grep -qw "$2"; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$3: the window manager does not say $2"
        sleep 0.05
    done
}

# A window maximised by its window manager, as its maximise button does it,
# keeps the normal rectangle it had, closed maximised or minimised from
# there; the window manager may move and resize it before it says it is
# maximised (xfwm4), or maximise one direction after the other (fluxbox).
# The next start opens it in its normal state at that rectangle.
if [ "$SESSION_WM" != none ]; then
    for how in maximised minimised-from-maximised; do
        kadrix_start "$KADRIX"
        stays_at "$kept" "before the window is $how"
        session_step "maximising through the window manager ($how)"
        x wmctrl -i -r "$MAIN_WINDOW" -b add,maximized_vert,maximized_horz || session_fail "wmctrl cannot maximise"
        wait_wm_state "$MAIN_WINDOW" _NET_WM_STATE_MAXIMIZED_HORZ "maximising"
        wait_wm_state "$MAIN_WINDOW" _NET_WM_STATE_MAXIMIZED_VERT "maximising"
        outer_rect "$MAIN_WINDOW"
        [ "$OUTER_RECT" != "$kept" ] || session_fail "the window did not grow when maximised"
        if [ "$how" = maximised ]; then
            show_cmd=3
            exit_through_menu
        else
            show_cmd=2
            session_step "minimising the maximised window"
            x xdotool windowminimize "$MAIN_WINDOW" || session_fail "xdotool cannot minimise"
            wait_wm_state "$MAIN_WINDOW" Iconic "minimising"
            session_step "closing it through the window manager"
            x wmctrl -i -c "$MAIN_WINDOW" || session_fail "wmctrl cannot close"
            wait_for_exit
        fi
        [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
        stored_normpos "$kept"
        grep -qx "ShowCmd=$show_cmd" "$store" || session_fail "ShowCmd is not $show_cmd: $(grep '^ShowCmd=' "$store")"
        kadrix_start "$KADRIX"
        session_step "checking the place of the restart after a close $how"
        stays_at "$kept" "restart after a close $how"
        x xprop -id "$MAIN_WINDOW" _NET_WM_STATE | grep -q MAXIMIZED &&
            session_fail "the window opens maximised"
        exit_through_menu
        stored_normpos "$kept"
    done
fi

for corner in top-left top-right bottom-left bottom-right; do
    kadrix_start "$KADRIX"
    session_step "putting the window into the $corner corner"
    case $corner in
        *-left) cx=0 ;;
        *-right) cx=$((screen_width - width)) ;;
    esac
    case $corner in
        top-*) cy=0 ;;
        bottom-*) cy=$((screen_height - height)) ;;
    esac
    put_outer_at "$cx" "$cy"
    stays_at "$cx $cy $width $height" "put into the $corner corner"
    restarts_at "$cx $cy $width $height" "in the $corner corner"
done

# A window closed across the top edge of a monitor that is no longer there:
# only its lower part shows, and the title bar comes down onto the screen.
session_step "storing a place with the title bar above the screen"
sed -i -e "s/^NormPos\(.*\)=.*/NormPos\1=\"100,-100,$((100 + width)),$((height - 100))\"/" "$store" ||
    session_fail "cannot write $store"
kadrix_start "$KADRIX"
session_step "checking that the title bar can be reached"
stays_at "100 0 $width $height" "a title bar above the screen"

echo "PASSED"
