#!/bin/bash
# End to end: the frame counter is trusted only once it counts a client
# exact by construction exactly. x11reference queues each line's picture
# with Present for its refresh and logs the refresh the server reports for
# each; x11frames counts the same lines from outside, and framejoin joins the
# two line by line: they must agree on every line, at 10, 20 and 50 ms on an
# Xvfb of RATE Hz (60 unless told), and so they must where one line in seven
# is handed over a refresh late on purpose, which the counter must then find
# late, every one of them.
#
# usage: frame-counter.sh X11SHOT X11FRAMES X11REFERENCE FRAMEJOIN
#   RATE=HZ   the display's rate
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
if [ $# -ne 4 ]; then
    echo "usage: $0 X11SHOT X11FRAMES X11REFERENCE FRAMEJOIN" >&2
    exit 2
fi
X11SHOT=$1 X11FRAMES=$2 X11REFERENCE=$3 FRAMEJOIN=$4
SESSION_WM=none
SESSION_XVFB_ARGS="-fakescreenfps ${RATE:-60}"
REFERENCE_PID=
counter_end()
{
    local status=$?
    session_stop_process REFERENCE_PID
    (exit "$status")
    session_end
}
session_start "frame-counter"
trap counter_end EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
echo "Working in $SESSION_DIR on display $DISPLAY"

# usage: count PACE LATE-EVERY NAME
# Plays the reference at PACE ms (every LATE-EVERY-th line a refresh late, 0
# for none) and counts 3 s of it: NAME.log, NAME.count, NAME.join.
count()
{
    local out=$SESSION_DIR/$3 deadline window what="$1 ms"
    [ "$2" -gt 0 ] && what="$what, one line in $2 late"
    session_step "counting the reference at $what"
    "$X11REFERENCE" --late-every "$2" --log "$out.log" "$1" >"$out.out" 2>>"$SESSION_DIR/reference.log" &
    REFERENCE_PID=$!
    deadline=$((SECONDS + SESSION_WAIT))
    until window=$(awk '$1 == "window" { print $2 }' "$out.out") && [ -n "$window" ]; do
        kill -0 "$REFERENCE_PID" 2>/dev/null || session_fail "x11reference ended: $(cat "$SESSION_DIR/reference.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no window of x11reference"
        sleep 0.05
    done
    # It measures the refreshes for a while before its first line.
    sleep 1
    "$X11FRAMES" 3 "$window" >"$out.count" 2>>"$SESSION_DIR/x11frames.log" ||
        session_fail "x11frames failed: $(cat "$SESSION_DIR/x11frames.log")"
    session_stop_process REFERENCE_PID
    [ -s "$out.log" ] || session_fail "x11reference wrote no log"
    "$FRAMEJOIN" "$out.log" "$out.count" >"$out.join" || session_fail "$(cat "$out.join")"
    printf '  %s\n' "$(tail -n 1 "$out.join")"
}

# usage: judge NAME LATE-EVERY
# The count agrees with the log on every line, finds the late lines the log
# names, and with LATE-EVERY finds as many as were made late.
judge()
{
    awk -v late="$2" '
        $1 == "join" { for (i = 2; i <= NF; i++) { split($i, kv, "="); j[kv[1]] = kv[2] + 0 } next }
        { said = said "\n    " $0 }
        END {
            if (j["lines"] < 40) { print "  only " j["lines"] " lines joined"; exit 1 }
            if (j["disagree"] > 0) { print "  the count and the log disagree on " j["disagree"] " lines:" said; exit 1 }
            if (j["outside_missed"] != j["log_missed"] || j["outside_early"] != j["log_early"]) {
                print "  marks differ: " j["outside_missed"] " late and " j["outside_early"] " early counted, " \
                    j["log_missed"] " and " j["log_early"] " logged"
                exit 1
            }
            if (late && j["outside_missed"] < int(j["lines"] / late) - 1) {
                print "  only " j["outside_missed"] " of " j["lines"] " lines counted late, one in " late " was"
                exit 1
            }
        }' "$SESSION_DIR/$1.join"
}

failed=()
for pace in 10 20 50; do
    for late in 0 7; do
        name=reference-$pace-$late
        count "$pace" "$late" "$name"
        if ! judge "$name" "$late"; then
            [ "$late" -gt 0 ] && failed+=("$pace ms with late lines") || failed+=("$pace ms")
        fi
    done
done
session_step "judging the counts"
[ ${#failed[@]} -eq 0 ] || session_fail "the counter miscounted the reference at ${failed[*]}"
echo "PASSED"
