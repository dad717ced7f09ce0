#!/bin/bash
# End to end: what may stand at the settings file's place, or beside it as
# its lock, and what the real program's close and SIGTERM make of it. One
# table of cases, each a fresh start with the pace slowed to 1010 ms, ended
# once through File > Exit and once with SIGTERM. What is no file (a link to
# a character device, a pipe) is never replaced: a device that takes the
# text gets it, one that does not and a pipe without a reader fail the save.
# A lock left behind in a folder that cannot be written, a lock that is a
# folder: the save fails. A lock that names no holder is taken over. A save
# that fails shows its error box at the close and ends a session with status
# 74; a save that succeeds shows no box; nothing at the settings' place
# changes kind. A relative XDG_CONFIG_HOME is ignored, and without HOME the
# settings go to the home the user database names. Rows that need root
# (chattr, a user database of the test's own) say they are skipped
# otherwise. Devices are made with mknod in the
# test's own folder.
#
# usage: settings-hazards.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/unsaved.sh"
e2e_begin settings-hazards "$@"
unsaved_begin
things=$SESSION_DIR/things
mkdir "$things"
report="Kadrix: the settings were not saved in $store: Failed to set data for 'Flags'"

# usage: kind PATH
# What stands at PATH, links not followed: file, link, folder, char, pipe,
# or none.
kind()
{
    if [ -L "$1" ]; then echo link
    elif [ -c "$1" ]; then echo char
    elif [ -p "$1" ]; then echo pipe
    elif [ -d "$1" ]; then echo folder
    elif [ -f "$1" ]; then echo file
    else echo none
    fi
}

# usage: stale_lock
# The lock a Kadrix left that died an hour ago while it saved.
stale_lock()
{
    printf '999999\nKadrix\n%s\n' "$(hostname)" >"$store.lock"
    touch -d '1 hour ago' "$store.lock"
}

# --- the cases -------------------------------------------------------------
# setup_CASE makes what stands at the store's place (after a first run that
# wrote a settings file) and sets SAVES (1: the save succeeds) and KEEP (the
# paths whose kind must not change, "path=kind" each). check_CASE, when
# there is one, looks at what a successful save left. A setup that cannot
# be made here sets SKIP to the reason.

setup_device_link()
{
    rm -f "$store"
    mknod "$things/null" c 1 3 || { SKIP="mknod needs root"; return; }
    ln -s "$things/null" "$store"
    SAVES=1
    KEEP=("$store=link" "$things/null=char")
}

setup_full_device_link()
{
    rm -f "$store"
    mknod "$things/full" c 1 7 || { SKIP="mknod needs root"; return; }
    ln -s "$things/full" "$store"
    SAVES=0
    KEEP=("$store=link" "$things/full=char")
}

setup_pipe()
{
    rm -f "$store"
    mkfifo "$store"
    SAVES=0
    KEEP=("$store=pipe")
}

# A pipe with a reader: this shell, which reads what came once Kadrix ends.
setup_pipe_with_reader()
{
    rm -f "$store"
    mkfifo "$things/pipe"
    ln -s "$things/pipe" "$store"
    exec 3<>"$things/pipe"
    SAVES=1
    KEEP=("$store=link" "$things/pipe=pipe")
}
check_pipe_with_reader()
{
    local line got=$SESSION_DIR/from-the-pipe
    : >"$got"
    # Until nothing more comes; the pipe holds the whole text already.
    while IFS= read -r -t 1 -u 3 line; do
        printf '%s\n' "$line" >>"$got"
    done
    exec 3<&-
    grep -qxF 'Timer_Interval=1010' "$got" || session_fail "the pipe's reader got: $(cat "$got")"
}

setup_stale_lock_read_only()
{
    stale_lock
    chmod a-w "$settings_dir"
    SESSION_UNDO="chmod u+w '$settings_dir'"
    # Permissions stop anybody but root.
    SAVES=$([ "$(id -u)" -eq 0 ] && echo 1 || echo 0)
    KEEP=("$store=file")
}

setup_stale_lock_immutable()
{
    [ "$(id -u)" -eq 0 ] || { SKIP="chattr +i needs root"; return; }
    stale_lock
    chattr +i "$settings_dir" 2>/dev/null || { SKIP="the file system has no immutable flag"; return; }
    SESSION_UNDO="chattr -i '$settings_dir'"
    SAVES=0
    KEEP=("$store=file" "$store.lock=file")
}

setup_lock_folder()
{
    mkdir "$store.lock"
    SAVES=0
    KEEP=("$store=file" "$store.lock=folder")
}

setup_empty_lock()
{
    : >"$store.lock"
    SAVES=1
    KEEP=("$store=file")
}
check_empty_lock() { check_saved_file; }

setup_garbage_lock()
{
    head -c 300 /dev/urandom >"$store.lock"
    SAVES=1
    KEEP=("$store=file")
}
check_garbage_lock() { check_saved_file; }

# Relative, it would put the settings wherever Kadrix was started: the
# settings go to ~/.config instead.
setup_relative_config_home()
{
    RUN_CONFIG_HOME=relative
    SAVES=1
    KEEP=()
}
check_relative_config_home()
{
    [ ! -e "$SESSION_DIR/relative" ] || session_fail "settings went under the current folder: $(find "$SESSION_DIR/relative")"
    grep -qxF 'Timer_Interval=1010' "$HOME/.config/Orvanta/Kadrix.conf" ||
        session_fail "no settings in $HOME/.config/Orvanta"
}

# Without HOME (nor XDG_CONFIG_HOME) the user database names the home: the
# settings never go to /.config. As root, in a mount namespace of the test's
# own: root's home is a folder of the test's (its own copy of the user
# database), and everything but the test's folder is read-only, so that
# nothing outside it is touched whatever Kadrix does.
setup_no_home()
{
    [ "$(id -u)" -eq 0 ] || { SKIP="needs root, for a user database of the test's own"; return; }
    local home=$SESSION_DIR/root-home
    mkdir -p "$home"
    {
        getent passwd root | awk -F: -v OFS=: -v home="$home" '{ $6 = home; print }'
        getent passwd | grep -v '^root:'
    } >"$things/passwd"
    # shellcheck disable=SC2016 # expanded by that shell
    local script='mount --make-rprivate / && mount --bind "$1" /etc/passwd && mount -o remount,bind,ro / &&
        mount --bind "$2" "$2" && mount -o remount,bind,rw "$2" && exec env -u HOME -u XDG_CONFIG_HOME "$0"'
    RUN_PREFIX=("$(command -v unshare)" --mount "$BASH" -c "$script")
    RUN_ARGS=("$things/passwd" "$SESSION_DIR")
    "${RUN_PREFIX[@]}" true "${RUN_ARGS[@]}" 2>/dev/null || { SKIP="no mount namespace of its own here"; return; }
    SAVES=1
    KEEP=()
}
check_no_home()
{
    grep -qxF 'Timer_Interval=1010' "$SESSION_DIR/root-home/.config/Orvanta/Kadrix.conf" ||
        session_fail "no settings in root's home of the user database"
}

check_saved_file()
{
    grep -qxF 'Timer_Interval=1010' "$store" || session_fail "the pace was not saved: $(cat "$store")"
    [ ! -e "$store.lock" ] || session_fail "the lock is still there"
}

# --- the run ---------------------------------------------------------------

# usage: undo
# What the case made of the folder, undone before the next.
undo()
{
    make_writable
    { exec 3<&-; } 2>/dev/null
    rm -rf "$settings_dir" "$things" "$HOME/.config" "$SESSION_DIR/root-home"
    mkdir -p "$settings_dir" "$things"
}

# usage: check_kept
check_kept()
{
    local entry
    for entry in "${KEEP[@]}"; do
        [ "$(kind "${entry%=*}")" = "${entry##*=}" ] ||
            session_fail "${entry%=*} is a $(kind "${entry%=*}") now, not a ${entry##*=}"
    done
}

# usage: run_case CASE exit|term
run_case()
{
    undo
    # A first run's settings file.
    printf '[TMainForm]\nTimer_Interval=1000\n' >"$store"
    SKIP= SAVES= KEEP=() RUN_CONFIG_HOME=$XDG_CONFIG_HOME RUN_PREFIX=() RUN_ARGS=()
    "setup_$1"
    if [ -n "$SKIP" ]; then
        echo "SKIPPED $1: $SKIP"
        return
    fi
    CASE="$1 ($2)"
    session_step "$CASE: starting"
    if [ ${#RUN_PREFIX[@]} -gt 0 ]; then
        kadrix_start "${RUN_PREFIX[@]}" "$KADRIX" "${RUN_ARGS[@]}"
    else
        XDG_CONFIG_HOME=$RUN_CONFIG_HOME kadrix_start "$KADRIX"
    fi
    wait_title "$MAIN_WINDOW" "Kadrix: "
    slow_down
    local before started
    before=$(grep -cxF "$report" "$SESSION_DIR/kadrix.log")
    started=$(date +%s%N)
    if [ "$2" = exit ]; then
        session_step "$CASE: File > Exit"
        file_menu_keys Up Return
        if [ "$SAVES" -eq 0 ]; then
            wait_error_box
            echo "  the error box came after $((($(date +%s%N) - started) / 1000000)) ms"
            close_with_return "$NEW_WINDOW" "the error box"
        fi
        wait_for_exit_without_box
        [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix ended with status $KADRIX_STATUS"
    else
        session_step "$CASE: SIGTERM"
        kill -s TERM "$KADRIX_PID"
        wait_for_exit_without_box
        echo "  ended after $((($(date +%s%N) - started) / 1000000)) ms"
        local expected=$((SAVES ? 0 : 74)) reports
        [ "$KADRIX_STATUS" -eq "$expected" ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not $expected"
        reports=$(($(grep -cxF "$report" "$SESSION_DIR/kadrix.log") - before))
        [ "$reports" -eq $((1 - SAVES)) ] || session_fail "$reports reports of the failed save on standard error"
    fi
    check_kept
    if [ "$SAVES" -eq 1 ] && declare -F "check_$1" >/dev/null; then
        "check_$1"
    fi
    make_writable
}

# HAZARDS="pipe lock_folder" runs some of them.
for hazard in ${HAZARDS:-device_link full_device_link pipe pipe_with_reader stale_lock_read_only \
    stale_lock_immutable lock_folder empty_lock garbage_lock relative_config_home no_home}; do
    for ending in exit term; do
        run_case "$hazard" "$ending"
    done
done

echo "PASSED"
