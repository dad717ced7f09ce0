#!/bin/bash
# End to end: "+", "-" and space reach playback on the real X server under a
# window manager, wherever the focus went inside the window: after a click on
# the caption and after a menu was opened and closed. The pace the keys set is
# read back from the settings file at Exit; the pause from the caption.
#
# usage: keys.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
e2e_begin keys "$@"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
shots=$SESSION_DIR/shots

# A pace slow enough for a settled picture between two ticks.
mkdir -p "$(dirname "$store")"
printf '[TMainForm]\nTimer_Interval=600\n' >"$store"
text=$SESSION_DIR/lines.txt
printf 'AAAA\nWWWWWWWW\n' >"$text"

press()
{
    x xdotool key --clearmodifiers "$@" || session_fail "xdotool cannot type"
}

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
open_through_dialog "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"

session_step "clicking the caption, then typing - - -"
window_geometry "$MAIN_WINDOW" "the main window"
x xdotool mousemove --window "$MAIN_WINDOW" $((GEOMETRY_WIDTH / 2)) $((GEOMETRY_HEIGHT / 2)) click 1 ||
    session_fail "xdotool cannot click"
press minus minus minus

session_step "opening the Settings menu and closing it with Escape, then typing +"
before=$(kadrix_windows)
x xdotool mousemove --window "$MAIN_WINDOW" 80 9 click 1 || session_fail "xdotool cannot click"
wait_new_window "$before" "the Settings menu"
menu=$NEW_WINDOW
press Escape
wait_window_gone "$menu" "the Settings menu"
press plus

session_step "pausing with space"
press space
settled_caption_shot "$shots/paused-1.png"
sleep 1.5
settled_caption_shot "$shots/paused-2.png"
cmp -s "$shots/paused-1.png" "$shots/paused-2.png" || session_fail "the caption changed while paused"

session_step "going on with space"
press space
next_caption_shot "$shots/paused-2.png" "$shots/playing.png"

session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
grep -qxF 'Timer_Interval=620' "$store" ||
    session_fail "the keys set $(grep '^Timer_Interval=' "$store"), not Timer_Interval=620"

echo "PASSED"
