#!/bin/bash
# End to end: the end of a desktop session. SIGTERM and SIGHUP (log-out,
# shut-down, a closed terminal) and SIGINT (Ctrl-C) end Kadrix as closing its
# window does: the pace and the file opened in the run are in the settings
# file of a first run, and the exit status is 0. A second signal while that
# close waits on the error box of a save that failed ends Kadrix at once.
#
# usage: session-end.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/x11session.sh"
e2e_begin session-end "$@"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
text=$SESSION_DIR/lines.txt
printf 'one\ntwo\n' >"$text"

# usage: start_kadrix [FILE]
# Starts the program as a desktop does, with the file to open if given, and
# waits for its main window: MAIN_WINDOW.
start_kadrix()
{
    kadrix_start "$KADRIX" "$@"
}

# usage: wait_error_box
# Waits for a dialog window of the program: the error box.
wait_error_box()
{
    local deadline=$((SECONDS + SESSION_WAIT)) id
    while :; do
        kadrix_alive
        for id in $(kadrix_windows); do
            x xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG\b' && return 0
        done
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no error box within ${SESSION_WAIT}s"
        sleep 0.05
    done
}

for signal in TERM HUP INT; do
    rm -rf "$XDG_CONFIG_HOME/Orvanta"
    start_kadrix "$text"
    wait_title "$MAIN_WINDOW" "Kadrix: $text"
    session_step "slowing down with - (SIG$signal)"
    window_geometry "$MAIN_WINDOW" "the main window"
    x xdotool mousemove --window "$MAIN_WINDOW" $((GEOMETRY_WIDTH / 2)) $((GEOMETRY_HEIGHT / 2)) click 1 ||
        session_fail "xdotool cannot click"
    x xdotool key --clearmodifiers minus || session_fail "xdotool cannot type"
    # The menu shows only after the key before it was taken.
    file_menu_keys Escape
    wait_window_gone "$NEW_WINDOW" "the File menu"

    session_step "sending SIG$signal"
    kill -s "$signal" "$KADRIX_PID"
    wait_for_exit
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix ended with status $KADRIX_STATUS after SIG$signal"
    [ -s "$store" ] || session_fail "no settings file after SIG$signal"
    grep -qxF 'Timer_Interval=1010' "$store" || session_fail "the pace was not kept: $(cat "$store")"
    grep -qxF "Item_0=$text" "$store" || session_fail "the opened file was not kept: $(cat "$store")"
    grep -qxF 'Visible=0' "$store" || session_fail "the save was not the close's: $(cat "$store")"
done

rm -rf "$XDG_CONFIG_HOME/Orvanta"
start_kadrix
wait_title "$MAIN_WINDOW" "Kadrix: "
[ ! -e "$store" ] || session_fail "a settings file stands there before anything was saved"
session_step "a save that fails waits on its error box; a second SIGTERM ends Kadrix"
mkdir -p "$store" # a folder where the file should be
kill -s TERM "$KADRIX_PID"
wait_error_box
kill -s TERM "$KADRIX_PID"
wait_for_exit
[ "$KADRIX_STATUS" -eq 143 ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not as killed by SIGTERM"

echo "PASSED"
