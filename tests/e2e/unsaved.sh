# shellcheck shell=bash
# Settings that cannot be saved, for the end-to-end tests of the ends of a
# run: the settings folder made unwritable after a first run, the error box,
# and what a run that could not save leaves. Sourced after x11session.sh.

# usage: unsaved_begin
# After e2e_begin: the settings file of the program, STORE, and its folder.
unsaved_begin()
{
    store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
    settings_dir=$(dirname "$store")
    # Set when the save fails through the file size limit (make_unwritable).
    size_limit=
    reports_before=0
}

# usage: start_kadrix [FILE]
# Starts the program as a desktop does, with the file to open if given, and
# waits for its main window: MAIN_WINDOW.
start_kadrix()
{
    if [ -n "$size_limit" ]; then
        # SIGXFSZ ignored, a write beyond the limit fails with EFBIG. The log
        # is a file too, so what Kadrix prints goes through a pipe to a cat
        # without the limit, as a session's journal takes it.
        # shellcheck disable=SC2016 # expanded by that shell
        kadrix_start "$BASH" -c 'exec > >(exec cat) 2>&1 && ulimit -f 0 && trap "" XFSZ && exec "$0" "$@"' \
            "$KADRIX" "$@"
    else
        kadrix_start "$KADRIX" "$@"
    fi
}

# usage: make_unwritable
# Makes every save of the settings fail, for root as well, whom permission
# bits do not stop: the settings folder becomes immutable (chattr +i) as in a
# careful user's try, so that nothing can be written or renamed in it. Where
# the file system has no such flag (tmpfs) or the user may not set it, Kadrix
# runs with a file size limit of 0 instead, under which writing the new
# settings file fails.
make_unwritable()
{
    cp -p "$store" "$SESSION_DIR/settings-before" || session_fail "no settings file to keep"
    if chattr +i "$settings_dir" 2>/dev/null; then
        SESSION_UNDO="chattr -i '$settings_dir'"
        session_step "the settings folder is immutable"
    else
        size_limit=1
        session_step "Kadrix may write no file"
    fi
}

make_writable()
{
    [ -n "$SESSION_UNDO" ] && eval "$SESSION_UNDO"
    SESSION_UNDO=
    size_limit=
}

# The error box, when one is up: its window id.
error_box()
{
    local id
    for id in $(kadrix_windows); do
        if x xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG\b'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# usage: wait_error_box
# Waits for a dialog window of the program, the error box: NEW_WINDOW.
wait_error_box()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while :; do
        kadrix_alive
        NEW_WINDOW=$(error_box) && return 0
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no error box within ${SESSION_WAIT}s"
        sleep 0.05
    done
}

# usage: wait_for_exit_without_box
# Waits for the program to end, failing as soon as an error box shows:
# KADRIX_STATUS.
wait_for_exit_without_box()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while kill -0 "$KADRIX_PID" 2>/dev/null; do
        ! error_box >/dev/null || session_fail "an error box is up"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "Kadrix still runs after ${SESSION_WAIT}s"
        sleep 0.05
    done
    wait_for_exit
}

# usage: slow_down
# Types "-" into the main window: a pace that only a save would keep.
slow_down()
{
    window_geometry "$MAIN_WINDOW" "the main window"
    x xdotool mousemove --window "$MAIN_WINDOW" $((GEOMETRY_WIDTH / 2)) $((GEOMETRY_HEIGHT / 2)) click 1 ||
        session_fail "xdotool cannot click"
    x xdotool key --clearmodifiers minus || session_fail "xdotool cannot type"
    # The menu shows only after the key before it was taken.
    file_menu_keys Escape
    wait_window_gone "$NEW_WINDOW" "the File menu"
}

# usage: check_unsaved STATUS REPORTS
# The run ended with STATUS, told REPORTS failed saves on standard error,
# and left the settings folder as it was.
check_unsaved()
{
    [ "$KADRIX_STATUS" -eq "$1" ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not $1"
    local reports
    reports=$(grep -cxF "Kadrix: the settings were not saved in $store: Failed to set data for 'Flags'" \
        "$SESSION_DIR/kadrix.log")
    [ "$((reports - reports_before))" -eq "$2" ] ||
        session_fail "$((reports - reports_before)) reports of the failed save on standard error, not $2"
    reports_before=$reports
    cmp -s "$store" "$SESSION_DIR/settings-before" || session_fail "the settings file changed: $(cat "$store")"
    [ "$(ls -A "$settings_dir")" = "$(basename "$store")" ] ||
        session_fail "the settings folder holds more: $(ls -A "$settings_dir")"
}
