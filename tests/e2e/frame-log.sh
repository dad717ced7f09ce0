#!/bin/bash
# End to end: the frame log through pipes and onto what cannot take it, on
# the real program at a pace of 10 ms. Its reader gone (head), its reader
# stalled with the pipe full, a named pipe that has no reader yet, a device
# that takes nothing (mknod in the test's folder, as root) and a file that
# meets its size limit: in every case the window keeps answering, playback
# goes on, the first SIGTERM or File > Exit ends the run with status 0, and
# standard error says once what went wrong and how many rows were lost; a
# file never ends in the middle of a row. A log that is the file to play or
# the settings file, by any name, and a second --frame-log end the run with
# status 2 before any window, with nothing written.
#
# usage: frame-log.sh KADRIX-BINARY X11SHOT-BINARY STALLED-READER-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY STALLED-READER-BINARY" >&2
    exit 2
fi
STALLED_READER=$3
e2e_begin frame-log "$1" "$2"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
text=$SESSION_DIR/lines.txt
seq 1 100 >"$text"
log=$SESSION_DIR/kadrix.log
touch "$log"
LOG_MARK=0
READER_PID=
SESSION_UNDO='[ -n "$READER_PID" ] && kill "$READER_PID" 2>/dev/null'

# usage: fresh_settings
# The pace of 10 ms, and nothing else; what Kadrix says from here on counts
# for the case.
fresh_settings()
{
    LOG_MARK=$(wc -l <"$log")
    rm -rf "${XDG_CONFIG_HOME:?}/Orvanta"
    mkdir -p "$(dirname "$store")"
    printf '[TMainForm]\nTimer_Interval=10\n' >"$store"
}

# usage: answers
# The window answers: its File menu opens on a click and closes on Escape.
answers()
{
    session_step "$CASE: the window answers"
    file_menu_keys Escape
    wait_window_gone "$NEW_WINDOW" "the File menu"
}

# usage: plays_on
# The caption shows another line than a moment before.
plays_on()
{
    session_step "$CASE: playback goes on"
    local first=$SESSION_DIR/shots/$CASE-first.png next=$SESSION_DIR/shots/$CASE-next.png
    local deadline=$((SECONDS + SESSION_WAIT))
    window_geometry "$MAIN_WINDOW" "the main window"
    local caption=("$MAIN_WINDOW" 0 $((GEOMETRY_HEIGHT / 4)) "$GEOMETRY_WIDTH" $((GEOMETRY_HEIGHT / 2)))
    shot "$first" "${caption[@]}"
    while shot "$next" "${caption[@]}" && cmp -s "$first" "$next"; do
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the caption stays the same"
        sleep 0.05
    done
}

# What Kadrix said in this case.
said()
{
    tail -n +$((LOG_MARK + 1)) "$log"
}

# usage: wait_said TEXT
# Waits for a line of standard error that holds TEXT.
wait_said()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    until said | grep -qF -- "$1"; do
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "Kadrix did not say: $1"
        sleep 0.05
    done
}

# usage: said_once TEXT
said_once()
{
    local count
    count=$(said | grep -cF -- "$1")
    [ "$count" -eq 1 ] || session_fail "said $count times on standard error, not once: $1"
}

# usage: lost_rows LOG-NAME
# From the last words of the run: LOST of GIVEN rows were lost. They may
# still be on their way through a pipe of the test's.
lost_rows()
{
    local line= deadline=$((SECONDS + SESSION_WAIT))
    until line=$(said | grep -F "rows of the frame log $1 were lost" | tail -n 1) && [ -n "$line" ]; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "Kadrix did not say how many rows of $1 were lost"
        sleep 0.05
    done
    read -r LOST GIVEN <<<"$(sed -n 's/^Kadrix: \([0-9]*\) of the \([0-9]*\) rows.*/\1 \2/p' <<<"$line")"
    [ -n "$LOST" ] && [ "$LOST" -gt 0 ] || session_fail "lost: $line"
}

# usage: ended_with STATUS
ended_with()
{
    [ "$KADRIX_STATUS" -eq "$1" ] || session_fail "Kadrix ended with status $KADRIX_STATUS, not $1"
}

# usage: plays_on_unwritten LOG
# Kadrix says once that it cannot write LOG, plays on, answers, and ends
# through File > Exit with status 0 and the count of the rows it lost (LOST
# of GIVEN).
plays_on_unwritten()
{
    wait_said "cannot write the frame log $1"
    answers
    plays_on
    file_menu_keys Up Up Return
    wait_for_exit
    ended_with 0
    said_once "cannot write the frame log"
    lost_rows "$1"
}

# --- the cases: a reader gone, a reader stalled, no reader yet; what cannot
# take the rows; logs that would destroy a file

case_head()
{
    CASE=head
    session_step "$CASE: the log on standard output, read by head -n 30"
    fresh_settings
    # shellcheck disable=SC2016 # expanded by that shell
    kadrix_start "$BASH" -c 'exec "$0" "$@" > >(exec head -n 30 >"'"$SESSION_DIR"'/head.out")' \
        "$KADRIX" --frame-log /dev/stdout "$text"
    wait_said "the frame log /dev/stdout lost its reader"
    answers
    plays_on
    session_step "$CASE: File > Exit"
    file_menu_keys Up Up Return
    wait_for_exit
    ended_with 0
    said_once "lost its reader"
    lost_rows /dev/stdout
    [ "$(wc -l <"$SESSION_DIR/head.out")" -eq 30 ] || session_fail "head read $(wc -l <"$SESSION_DIR/head.out") lines"
    grep -qxF 'Timer_Interval=10' "$store" || session_fail "the settings were not saved: $(cat "$store")"
}

case_stalled()
{
    CASE=stalled
    session_step "$CASE: a reader that stops reading"
    fresh_settings
    fifo=$SESSION_DIR/stalled.fifo
    mkfifo "$fifo"
    "$STALLED_READER" "$fifo" >"$SESSION_DIR/reader.out" 2>&1 &
    READER_PID=$!
    kadrix_start "$KADRIX" --frame-log "$fifo" "$text"
    session_step "$CASE: waiting for the pipe to fill"
    deadline=$((SECONDS + SESSION_WAIT))
    until grep -qx full "$SESSION_DIR/reader.out"; do
        kadrix_alive
        kill -0 "$READER_PID" 2>/dev/null || session_fail "the reader ended: $(cat "$SESSION_DIR/reader.out")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the pipe is not full after ${SESSION_WAIT}s"
        sleep 0.05
    done
    answers
    plays_on
    session_step "$CASE: one SIGTERM"
    kill -s TERM "$KADRIX_PID"
    wait_for_exit
    ended_with 0
    lost_rows "$fifo"
    kill "$READER_PID"
    wait "$READER_PID" 2>/dev/null
    READER_PID=
}

case_no_reader_yet()
{
    CASE=no-reader-yet
    session_step "$CASE: a named pipe that nobody reads at the start"
    fresh_settings
    fifo=$SESSION_DIR/later.fifo
    mkfifo "$fifo"
    kadrix_start "$KADRIX" --frame-log "$fifo" "$text"
    answers
    session_step "$CASE: a reader comes"
    cat "$fifo" >"$SESSION_DIR/later.out" &
    READER_PID=$!
    deadline=$((SECONDS + SESSION_WAIT))
    until [ "$(grep -c '^[0-9]' "$SESSION_DIR/later.out")" -ge 8 ]; do
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the reader got: $(cat "$SESSION_DIR/later.out")"
        sleep 0.05
    done
    file_menu_keys Up Up Return
    wait_for_exit
    ended_with 0
    wait "$READER_PID"
    READER_PID=
    tail -n 1 "$SESSION_DIR/later.out" | grep -Eq '^# [0-9]+ lines, [0-9]+ missed their refresh, [0-9]+ early, [0-9]+ late, [0-9]+ never shown' ||
        session_fail "the reader's last line: $(tail -n 1 "$SESSION_DIR/later.out")"
    head -n 1 "$SESSION_DIR/later.out" | grep -qF '# Kadrix frame log' ||
        session_fail "the reader's first line: $(head -n 1 "$SESSION_DIR/later.out")"

    }

case_full_device()
{
    CASE=full-device
    if mknod "$SESSION_DIR/full" c 1 7 2>/dev/null; then
        session_step "$CASE: a device that takes nothing"
        fresh_settings
        kadrix_start "$KADRIX" --frame-log "$SESSION_DIR/full" "$text"
        plays_on_unwritten "$SESSION_DIR/full"
        [ "$LOST" -eq "$GIVEN" ] || session_fail "$LOST of $GIVEN rows lost on a device that takes none"
    else
        echo "SKIPPED $CASE: mknod needs root"
    fi
}

case_size_limit()
{
    CASE=size-limit
    session_step "$CASE: a log that meets the file size limit"
    fresh_settings
    frames=$SESSION_DIR/limited.log
    # What Kadrix says goes through a cat without the limit; SIGXFSZ ignored, a
    # write beyond the limit fails with EFBIG, as on a full disk.
    # shellcheck disable=SC2016 # expanded by that shell
    kadrix_start "$BASH" -c 'exec > >(exec cat) 2>&1 && ulimit -f 8 && trap "" XFSZ && exec "$0" "$@"' \
        "$KADRIX" --frame-log "$frames" "$text"
    plays_on_unwritten "$frames"
    [ "$(tail -c 1 "$frames" | od -An -c | tr -d ' ')" = '\n' ] || session_fail "the log ends in the middle of a row"
    written=$(grep -c '^[0-9]' "$frames")
    bad=$(awk -F'\t' '/^[0-9]/ && NF != 7' "$frames" | head -n 3)
    [ -z "$bad" ] || session_fail "rows cut short: $bad"
    [ $((written + LOST)) -eq "$GIVEN" ] || session_fail "$written rows written and $LOST lost, of $GIVEN"

    }

case_overwrite()
{
    CASE=overwrite
    session_step "a log that is the file to play or the settings file, by any name"
    fresh_settings
    ln "$text" "$SESSION_DIR/hard.txt"
    ln -s "$text" "$SESSION_DIR/soft.txt"
    ln -s "$store" "$SESSION_DIR/settings-link"
    cp "$text" "$SESSION_DIR/text-before"
    cp "$store" "$SESSION_DIR/store-before"
    for arguments in "--frame-log lines.txt lines.txt" "--frame-log hard.txt lines.txt" \
        "--frame-log soft.txt lines.txt" "--frame-log lines.txt soft.txt" "--frame-log=$store lines.txt" \
        "--frame-log settings-link" "--frame-log a.log --frame-log b.log lines.txt"; do
        # shellcheck disable=SC2086 # the words of the case
        out=$(cd "$SESSION_DIR" && timeout 20 "$KADRIX" $arguments 2>&1)
        status=$?
        [ "$status" -eq 2 ] || session_fail "Kadrix $arguments ended with $status: $out"
        [[ $out == "Kadrix: "*frame*log* ]] || session_fail "Kadrix $arguments said: $out"
    done
    cmp -s "$text" "$SESSION_DIR/text-before" || session_fail "the text changed: $(head -n 3 "$text")"
    cmp -s "$store" "$SESSION_DIR/store-before" || session_fail "the settings changed: $(cat "$store")"
    [ ! -e "$SESSION_DIR/a.log" ] && [ ! -e "$SESSION_DIR/b.log" ] || session_fail "a log was written"
}

# FRAME_LOG_CASES="stalled overwrite" runs some of them.
for name in ${FRAME_LOG_CASES:-head stalled no_reader_yet full_device size_limit overwrite}; do
    "case_$name"
done

echo "PASSED"
