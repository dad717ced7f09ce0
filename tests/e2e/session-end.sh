#!/bin/bash
# End to end: the end of a desktop session. SIGTERM and SIGHUP (log-out,
# shut-down, a closed terminal) and SIGINT (Ctrl-C) end Kadrix as closing its
# window does: the pace and the file opened in the run are in the settings
# file of a first run, and the exit status is 0. With the settings folder
# made unwritable after that run, SIGTERM ends Kadrix without an error box,
# with status 74 and the failure on standard error, Exit shows exactly one
# box and ends, and the file stays as it was. A second signal while the
# close is held up (its save waits on the settings' lock) ends Kadrix at once.
# Where the settings' folder cannot be made (a file stands in its place), the
# failure says the key cannot be created.
#
# usage: session-end.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/unsaved.sh"
e2e_begin session-end "$@"
unsaved_begin
text=$SESSION_DIR/lines.txt
printf 'one\ntwo\n' >"$text"

# usage: wait_signal_taken NAME
# Waits until the signal sent to the program is no longer pending: its
# handler has run.
wait_signal_taken()
{
    local deadline=$((SECONDS + SESSION_WAIT)) bit pending
    bit=$((1 << ($(kill -l "$1") - 1)))
    while :; do
        pending=$(sed -n 's/^ShdPnd:\s*//p' "/proc/$KADRIX_PID/status" 2>/dev/null) ||
            session_fail "Kadrix is no longer running"
        [ $((0x${pending:-0} & bit)) -eq 0 ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || session_fail "SIG$1 still pending after ${SESSION_WAIT}s"
        sleep 0.05
    done
}

for signal in TERM HUP INT; do
    rm -rf "$XDG_CONFIG_HOME/Orvanta"
    start_kadrix "$text"
    wait_title "$MAIN_WINDOW" "Kadrix: $text"
    session_step "slowing down with - (SIG$signal)"
    slow_down

    session_step "sending SIG$signal"
    kill -s "$signal" "$KADRIX_PID"
    wait_for_exit
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix ended with status $KADRIX_STATUS after SIG$signal"
    [ -s "$store" ] || session_fail "no settings file after SIG$signal"
    grep -qxF 'Timer_Interval=1010' "$store" || session_fail "the pace was not kept: $(cat "$store")"
    grep -qxF "Item_0=$text" "$store" || session_fail "the opened file was not kept: $(cat "$store")"
    grep -qxF 'Visible=0' "$store" || session_fail "the save was not the close's: $(cat "$store")"
done

make_unwritable

start_kadrix "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"
session_step "SIGTERM with a save that fails: no box, status 74, the failure on standard error"
slow_down
kill -s TERM "$KADRIX_PID"
wait_for_exit_without_box
check_unsaved 74 1

start_kadrix
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "File > Exit with a save that fails: exactly one error box, then the end"
slow_down
# Exit stands above the one recent entry.
file_menu_keys Up Up Return
wait_error_box
close_with_return "$NEW_WINDOW" "the error box"
wait_for_exit_without_box
check_unsaved 0 0

start_kadrix
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "SIGTERM while the error box of File > Exit is up: the end, no second box"
file_menu_keys Up Up Return
wait_error_box
kill -s TERM "$KADRIX_PID"
wait_for_exit
check_unsaved 74 1
make_writable

session_step "a second SIGTERM while the save waits on the settings' lock ends Kadrix at once"
rm -rf "$XDG_CONFIG_HOME/Orvanta"
start_kadrix
wait_title "$MAIN_WINDOW" "Kadrix: "
# Another program, alive, holds the lock for the next 30 seconds, after which
# Qt takes it for a lock left behind.
sleep 600 &
holder=$!
SESSION_UNDO="kill $holder"
# Qt takes a lock whose holder runs another program than the lock names for
# one left behind too: until the forked shell has become sleep, it would.
deadline=$((SECONDS + SESSION_WAIT))
until [ "$(basename "$(readlink "/proc/$holder/exe")")" = sleep ]; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the lock's holder did not start"
    sleep 0.01
done
printf '%s\nsleep\n\n' "$holder" >"$store.lock"
kill -s TERM "$KADRIX_PID"
# Two signals pending at once are one.
wait_signal_taken TERM
kill -s TERM "$KADRIX_PID"
wait_for_exit
make_writable
[ "$KADRIX_STATUS" -eq 143 ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not as killed by SIGTERM"
[ ! -e "$store" ] || session_fail "the settings were saved all the same"

session_step "SIGTERM where the settings' folder cannot be made: the key that cannot be created, on standard error"
rm -rf "$XDG_CONFIG_HOME/Orvanta"
: >"$XDG_CONFIG_HOME/Orvanta" || session_fail "cannot make a file"
start_kadrix
wait_title "$MAIN_WINDOW" "Kadrix: "
kill -s TERM "$KADRIX_PID"
wait_for_exit_without_box
[ "$KADRIX_STATUS" -eq 74 ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not 74"
grep -qxF "Kadrix: the settings were not saved in $store: Failed to create key TMainForm." "$SESSION_DIR/kadrix.log" ||
    session_fail "Kadrix said: $(tail -n 3 "$SESSION_DIR/kadrix.log")"
[ -f "$XDG_CONFIG_HOME/Orvanta" ] && [ ! -s "$XDG_CONFIG_HOME/Orvanta" ] || session_fail "the file in the folder's place changed"

echo "PASSED"
