#!/bin/bash
# End to end: the command line. --help and --version answer without a
# display; a file named on the command line (relative, beside a Qt option)
# plays at start under its full path; a name that is no readable file brings
# the error box and the window stays; an option Kadrix does not know ends
# the run with the usage, and a name like it plays after "--"; --frame-log
# writes its log, and a mistake in it ends the run at once.
#
# usage: command-line.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"

# usage: run_kadrix ARG...
# Starts the program in SESSION_DIR with arguments; kadrix_start takes none.
run_kadrix()
{
    session_step "starting Kadrix $*"
    (cd "$SESSION_DIR" && LC_ALL=C.UTF-8 exec "$KADRIX" "$@") >>"$SESSION_DIR/kadrix.log" 2>&1 &
    KADRIX_PID=$!
}

# usage: wait_window_type TYPE WHAT
# Waits for a window of the program of the EWMH type TYPE (NORMAL, DIALOG):
# FOUND_WINDOW. The error box and the main window share their title.
wait_window_type()
{
    local deadline=$((SECONDS + SESSION_WAIT)) id
    while :; do
        kadrix_alive
        for id in $(kadrix_windows); do
            if x xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1\b"; then
                FOUND_WINDOW=$id
                return 0
            fi
        done
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$2 did not appear within ${SESSION_WAIT}s"
        sleep 0.05
    done
}

if [ $# -ne 2 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY" >&2
    exit 2
fi

session_step "--help and --version with no display"
for option in --help --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$1" -style fusion "$option" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || session_fail "Kadrix $option ended with $status: $out"
    case $option in
        --help) [[ $out == "Usage: Kadrix "* ]] || session_fail "Kadrix --help printed: $out" ;;
        --version) [[ $out =~ ^Kadrix\ [0-9]+(\.[0-9]+)+$ ]] || session_fail "Kadrix --version printed: $out" ;;
    esac
done

e2e_begin command-line "$@"
shots=$SESSION_DIR/shots
# The program resolves names against its working folder as the system has it.
here=$(cd "$SESSION_DIR" && pwd -P)
mkdir "$SESSION_DIR/texts" || session_fail "cannot make a folder"
printf 'AAAA\nWWWWWWWW\nAAAA\nWWWWWWWW\n' >"$SESSION_DIR/lines.txt"

# First, with no recent files yet: File > Exit is found where the menu ends.
run_kadrix no-such-file.txt
wait_window_type DIALOG "the error box"
error_box=$FOUND_WINDOW
wait_window_type NORMAL "the main window"
MAIN_WINDOW=$FOUND_WINDOW
shot "$shots/error.png" "$error_box"
[ "$(window_title "$error_box")" = "Kadrix: " ] ||
    session_fail "error box titled \"$(window_title "$error_box")\", expected \"Kadrix: \""

session_step "closing the error box with Return"
close_with_return "$error_box" "the error box"
kadrix_alive
[ "$(kadrix_windows)" = "$MAIN_WINDOW" ] || session_fail "the main window is gone"
wait_title "$MAIN_WINDOW" "Kadrix: "

session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"

run_kadrix -platform xcb texts/../lines.txt
wait_window_type NORMAL "the main window"
MAIN_WINDOW=$FOUND_WINDOW
session_step "checking that the named file plays"
wait_title "$MAIN_WINDOW" "Kadrix: $here/lines.txt"
settled_caption_shot "$shots/line-a.png"
next_caption_shot "$shots/line-a.png" "$shots/line-b.png"
next_caption_shot "$shots/line-b.png" "$shots/line-c.png"
[ "$(kadrix_windows)" = "$MAIN_WINDOW" ] || session_fail "more windows than the main one: $(kadrix_windows)"

session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
# The recent list keeps the full path, as after File > Open.
grep -qxF "Item_0=$here/lines.txt" "$XDG_CONFIG_HOME/Orvanta/Kadrix.conf" ||
    session_fail "the recent list does not hold $here/lines.txt: $(cat "$XDG_CONFIG_HOME/Orvanta/Kadrix.conf")"

# An old archive's name in Windows Cyrillic bytes, "При.txt", which are no UTF-8.
cp "$SESSION_DIR/lines.txt" "$SESSION_DIR/"$'\xcf\xf0\xe8.txt' || session_fail "cannot copy a file"
run_kadrix -- $'\xcf\xf0\xe8.txt'
wait_window_type NORMAL "the main window"
MAIN_WINDOW=$FOUND_WINDOW
session_step "checking that the file named in CP1251 bytes plays, its name shown in letters"
wait_title "$MAIN_WINDOW" "Kadrix: $here/При.txt"
session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
# Kept as its bytes, in Qt's form for bytes.
grep -qxF "Item_1=@ByteArray($here/\\xcf\\xf0\\xe8.txt)" "$XDG_CONFIG_HOME/Orvanta/Kadrix.conf" ||
    session_fail "the recent list does not hold the bytes of the name: $(cat "$XDG_CONFIG_HOME/Orvanta/Kadrix.conf")"

# The frame log: a mistake in its option ends the run before any window;
# given a file, it gets a row for every line shown.
session_step "--frame-log without a name, and into a folder that is not there"
for arguments in "--frame-log" "--frame-log= lines.txt" "--frame-log no/such/folder/f.log lines.txt"; do
    # shellcheck disable=SC2086
    out=$(cd "$SESSION_DIR" && timeout 20 "$KADRIX" $arguments 2>&1)
    status=$?
    [ "$status" -eq 2 ] || session_fail "Kadrix $arguments ended with $status: $out"
    [[ $out == *"Kadrix: "*frame*log* ]] || session_fail "Kadrix $arguments said: $out"
done
[ -z "$(kadrix_windows)" ] || session_fail "a window is left: $(kadrix_windows)"

# An option Kadrix does not know is no file: said with the usage on standard
# error, status 2, no window. A name starting with "-" goes after "--".
session_step "options Kadrix does not know"
for arguments in --verison -v --bogus "lines.txt --bogus"; do
    # shellcheck disable=SC2086
    out=$(cd "$SESSION_DIR" && timeout 20 "$KADRIX" $arguments 2>"$SESSION_DIR/stderr.txt")
    status=$?
    said=$(cat "$SESSION_DIR/stderr.txt")
    [ "$status" -eq 2 ] || session_fail "Kadrix $arguments ended with $status: $said"
    [ -z "$out" ] || session_fail "Kadrix $arguments printed on standard output: $out"
    [ "$(head -n 2 <<<"$said")" = "Kadrix: unknown option ${arguments##* }
Usage: Kadrix [QT-OPTION...] [--frame-log LOG] [--] [FILE]" ] || session_fail "Kadrix $arguments said: $said"
done
[ -z "$(kadrix_windows)" ] || session_fail "a window is left: $(kadrix_windows)"
cp "$SESSION_DIR/lines.txt" "$SESSION_DIR/--verison" || session_fail "cannot copy a file"
run_kadrix -- --verison
wait_window_type NORMAL "the main window"
MAIN_WINDOW=$FOUND_WINDOW
session_step "checking that the file named --verison plays after --"
wait_title "$MAIN_WINDOW" "Kadrix: $here/--verison"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"

printf '[TMainForm]\nTimer_Interval=100\n' >"$XDG_CONFIG_HOME/Orvanta/Kadrix.conf"
run_kadrix --frame-log frames.log lines.txt
wait_window_type NORMAL "the main window"
MAIN_WINDOW=$FOUND_WINDOW
session_step "waiting for eight lines in the frame log"
deadline=$((SECONDS + SESSION_WAIT))
until [ "$(grep -c '^[0-9]' "$SESSION_DIR/frames.log" 2>/dev/null)" -ge 8 ]; do
    kadrix_alive
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the frame log has $(grep -c '^[0-9]' "$SESSION_DIR/frames.log" 2>/dev/null) rows"
    sleep 0.1
done
session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
# The lines of the four-line file in turn, and the totals at the end.
numbers=$(awk -F'\t' '/^[0-9]/ { printf "%s", $1 }' "$SESSION_DIR/frames.log")
[[ $numbers == 1234512345* ]] || session_fail "the frame log has the lines $numbers"
tail -n 1 "$SESSION_DIR/frames.log" | grep -Eq '^# [0-9]+ lines, [0-9]+ missed their refresh' ||
    session_fail "the frame log ends with: $(tail -n 1 "$SESSION_DIR/frames.log")"

echo "PASSED"
