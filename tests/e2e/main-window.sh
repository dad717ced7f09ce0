#!/bin/bash
# End to end: the real program on its own X server, driven with mouse and
# keyboard. Opens a file through File > Open and watches it play, opens a
# file that does not exist and closes the error box, then leaves through
# File > Exit.
#
# usage: main-window.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
e2e_begin e2e "$@"
shots=$SESSION_DIR/shots

kadrix_start "$KADRIX"
session_step "checking the first title"
wait_title "$MAIN_WINDOW" "Kadrix: "
settled_caption_shot "$shots/0-empty.png"

# Two lines that look nothing alike, in turn, so that every tick changes the
# picture and every other tick brings the same one back.
text=$SESSION_DIR/lines.txt
printf 'AAAA\nWWWWWWWW\nAAAA\nWWWWWWWW\nAAAA\nWWWWWWWW\nAAAA\nWWWWWWWW\n' >"$text"

session_step "opening $text through File > Open"
open_through_dialog "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"

session_step "watching the caption change at each tick"
# Each picture differs from the one before. The first ones may still show the
# empty caption (the first tick comes a second after the open) or what the
# closed dialog left; from then on the two lines take turns, so some picture
# must match the one two before it, with a different line in between.
states=("$shots/state-0.png")
settled_caption_shot "${states[0]}"
deadline=$((SECONDS + 2 * SESSION_WAIT))
while :; do
    n=${#states[@]}
    if [ "$n" -ge 3 ] && cmp -s "${states[n - 3]}" "${states[n - 1]}"; then
        for state in "${states[n - 3]}" "${states[n - 2]}"; do
            ! cmp -s "$shots/0-empty.png" "$state" ||
                session_fail "the caption is as empty as before the open ($(basename "$state"))"
        done
        break
    fi
    [ "$SECONDS" -lt "$deadline" ] ||
        session_fail "no line came back looking the same two ticks later (state-*.png)"
    states+=("$shots/state-$n.png")
    next_caption_shot "${states[n - 1]}" "${states[n]}"
done

missing=$SESSION_DIR/no-such-file.txt
session_step "opening $missing through File > Open"
open_through_dialog "$missing"
wait_window_gone "$OPEN_DIALOG" "the Open dialog"
wait_new_window "$(printf '%s\n' "$WINDOWS_BEFORE_ITEM" "$OPEN_DIALOG" | sort)" "the error box"
error_box=$NEW_WINDOW
shot "$shots/5-error.png" "$error_box"
# The box bears the application's title, which only a good open changes.
[ "$(window_title "$error_box")" = "Kadrix: $text" ] ||
    session_fail "error box titled \"$(window_title "$error_box")\", expected \"Kadrix: $text\""
[ "$(window_title "$MAIN_WINDOW")" = "Kadrix: $text" ] ||
    session_fail "main window retitled \"$(window_title "$MAIN_WINDOW")\" by a failed open"

session_step "closing the error box with Return"
close_with_return "$error_box" "the error box"
kadrix_alive
kadrix_windows | grep -qx "$MAIN_WINDOW" || session_fail "the main window is gone"
wait_title "$MAIN_WINDOW" "Kadrix: $text"

session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"

echo "PASSED"
