#!/bin/bash
# End to end: a log-out through the desktop's session manager (the X session
# protocol, here tests/e2e/xsmp-manager). It asks Kadrix to save, then to
# end: Kadrix saves the run's pace, ends with status 0 and leaves its file
# to the next run. With the settings folder made unwritable after that run,
# the log-out is not held up: where the manager lets no program speak to the
# user, Kadrix shows no error box and ends with status 74, the failures on
# standard error; where it lets it, Kadrix asks, shows exactly one box, and
# ends once it is closed. The settings file stays as it was.
#
# usage: session-manager.sh KADRIX-BINARY X11SHOT-BINARY XSMP-MANAGER-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/unsaved.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY XSMP-MANAGER-BINARY" >&2
    exit 2
fi
manager=$3
e2e_begin session-manager "$1" "$2"
unsaved_begin

session_step "starting the session manager"
mkfifo "$SESSION_DIR/manager.in" || session_fail "no pipe for the session manager"
"$manager" <"$SESSION_DIR/manager.in" >"$SESSION_DIR/manager.out" 2>"$SESSION_DIR/manager.log" &
manager_pid=$!
# Held open until the test ends, and the manager with it.
exec 7>"$SESSION_DIR/manager.in"

# usage: wait_manager_says EVENT
# Waits for the next line of the session manager to be EVENT.
wait_manager_says()
{
    local deadline=$((SECONDS + SESSION_WAIT)) line box
    while :; do
        # The box is looked for before the line is read: a box that came up
        # after the manager spoke (it grants an interaction at once) is no
        # box before it.
        box=$(error_box) || box=
        line=$(sed -n "$((manager_lines + 1))p" "$SESSION_DIR/manager.out")
        if [ -n "$line" ]; then
            manager_lines=$((manager_lines + 1))
            [ "$line" = "$1" ] && return 0
            session_fail "the session manager says \"$line\", not \"$1\""
        fi
        [ -z "$box" ] || session_fail "an error box is up"
        kill -0 "$manager_pid" 2>/dev/null || session_fail "the session manager ended: $(cat "$SESSION_DIR/manager.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the session manager did not say \"$1\" within ${SESSION_WAIT}s"
        sleep 0.05
    done
}

deadline=$((SECONDS + SESSION_WAIT))
until [ -s "$SESSION_DIR/manager.out" ]; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the session manager gave no address"
    sleep 0.05
done
SESSION_MANAGER=$(head -n 1 "$SESSION_DIR/manager.out")
export SESSION_MANAGER
manager_lines=1

# usage: log_out STYLE
# Starts Kadrix, slows it down and logs out with the interaction STYLE.
log_out()
{
    start_kadrix
    wait_title "$MAIN_WINDOW" "Kadrix: "
    wait_manager_says registered
    slow_down
    session_step "logging out, the user to be asked: $1"
    echo "logout $1" >&7
}

log_out none
wait_manager_says "save-yourself-done 1"
wait_manager_says die
wait_for_exit_without_box
wait_manager_says closed
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix ended with status $KADRIX_STATUS"
grep -qxF 'Timer_Interval=1010' "$store" || session_fail "the pace was not kept: $(cat "$store")"

make_unwritable
log_out none
wait_manager_says "save-yourself-done 1"
wait_manager_says die
wait_for_exit_without_box
wait_manager_says closed
# One failure at the request to save, one at the request to end.
check_unsaved 74 2

log_out errors
wait_manager_says interact-request
wait_error_box
close_with_return "$NEW_WINDOW" "the error box"
wait_manager_says interact-done
wait_manager_says "save-yourself-done 1"
wait_manager_says die
wait_for_exit_without_box
wait_manager_says closed
check_unsaved 74 1
make_writable

echo "PASSED"
