#!/bin/bash
# End to end on Qt's own Wayland platform: every line reaches the screen, as
# the compositor itself reports it. The real program plays a real file once
# through at 10, 20 and 40 ms on a headless compositor and writes its frame
# log, in which the compositor says for every line the refresh it went up
# on: no line may be thrown away unseen, every line must have gone up, each
# for as many refreshes as its pace gives, and the clock named must be the
# one the compositor offers. Before that, wayland-clock drives the refresh
# clock of a window as playback does while the window is shown, hidden,
# shown again and minimised: the clock must tell of refreshes only while the
# window is on screen.
#
# weston (the default) tells of each picture with presentation-time. sway
# 1.7's headless output has presentation-time too, but its feedback never
# says a picture was presented: there the frame callbacks must lead. It
# has no display behind it either, and repaints when a window changes, at
# most every 16 ms, which Kadrix's clock keeps to a beat by a picture of its
# own before each refresh it waits for. sway has no minimising: a window
# asked to minimise stays on screen, and its refreshes go on.
#
# Weston 10's headless output has a mode of 60 Hz, and no option for another,
# but no display behind it: it finishes each frame 16 ms after repainting,
# and repaints the repaint-window's milliseconds before the next refresh is
# due, at the earliest a millisecond after the last frame. A window of 16 ms
# makes it a display of a frame every 17 ms or so, about 59 Hz, that shows a
# picture 17 ms or so after it came, if it came within a millisecond or two
# of the last frame; its default of 7 ms would make one of 40 Hz that calls
# itself 60 Hz.
#
# usage: wayland-frames.sh KADRIX-BINARY WAYLAND-CLOCK-BINARY [weston|sway]
set -u
SKIP=77

if [ $# -ne 2 ] && [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY WAYLAND-CLOCK-BINARY [weston|sway]" >&2
    exit 2
fi
compositor=${3:-weston}
case $compositor in
weston) clock_named='Wayland presentation-time' ;;
sway) clock_named='Wayland frame callbacks' ;;
*)
    echo "$0: no compositor \"$compositor\" (weston, sway)" >&2
    exit 2
    ;;
esac
command -v "$compositor" >/dev/null || {
    echo "SKIPPED: $compositor is not installed (scripts/install-deps.sh)"
    exit "$SKIP"
}
binary=$(realpath "$1")
clock=$(realpath "$2")
# The compositor keeps the display's time on timers of its own: where root
# may, it and the program run ahead of the builds of a busy machine.
[ "$(id -u)" -eq 0 ] && renice -n -10 -p $$ >/dev/null
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/westonsession.sh"
weston_as_user "$0" "$binary" "$clock" -- "$binary" "$clock" "$compositor"

KADRIX_PID=
fail()
{
    [ -n "$KADRIX_PID" ] && kill -9 "$KADRIX_PID" 2>/dev/null
    weston_fail "$@"
}

if [ "$compositor" = weston ]; then
    echo "- starting weston, a 59 Hz display"
    WESTON_INI=$(printf '[core]\nrepaint-window=16')
    weston_start wayland-frames
else
    echo "- starting sway, headless, 60 Hz at most"
    sway_start wayland-frames
fi
dir=$WESTON_DIR
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$binary").conf
mkdir -p "$(dirname "$store")"

# Distinct lines, so that each tick paints a picture of its own.
lines=150
text=$dir/text.txt
for i in $(seq 1 "$lines"); do
    printf 'Строка %03d из %d\n' "$i" "$lines"
done | head -c -1 >"$text"

# usage: rows_in LOG
rows_in()
{
    local rows
    rows=$(grep -c '^[0-9]' "$1" 2>/dev/null)
    echo "${rows:-0}"
}

# usage: play_once PACE LOG
# Plays the file once through at PACE ms, logging its frames to LOG, and
# ends Kadrix as a desktop does once every line has its row but the last,
# whose row its end writes.
play_once()
{
    printf '[TMainForm]\nTimer_Interval=%s\nWrap1_Checked=False\n' "$1" >"$store" || fail "cannot write $store"
    (cd "$dir" && QT_QPA_PLATFORM=wayland exec "$binary" --frame-log "$2" "$text") 2>>"$dir/kadrix.log" &
    KADRIX_PID=$!
    local deadline=$((SECONDS + 60 + lines * $1 / 1000))
    until [ "$(rows_in "$2")" -ge $((lines - 1)) ]; do
        kill -0 "$KADRIX_PID" 2>/dev/null || fail "Kadrix ended at $1 ms: $(tail -5 "$dir/kadrix.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the log at $1 ms has $(rows_in "$2") rows of $lines"
        sleep 0.2
    done
    kill -TERM "$KADRIX_PID"
    deadline=$((SECONDS + 30))
    while kill -0 "$KADRIX_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "Kadrix did not end on SIGTERM"
        sleep 0.1
    done
    wait "$KADRIX_PID" || fail "Kadrix ended with status $? on SIGTERM"
    KADRIX_PID=
}

# usage: lines_went_up LOG PACE
# The rule, for the frame log LOG of the file played at PACE ms, T being the
# refresh period of the refreshes the lines went up on: the clock that led
# last is the one the compositor offers; every line went up, none thrown away unseen; the lines were
# timed for refreshes ⌊P/T⌋ or ⌈P/T⌉ apart (1 when P < T), and stood that
# many refreshes. The compositor's period drifts with its timers on a busy
# machine: the counts a period a twentieth shorter or longer gives are as
# good.
# Excused are the lines the time grid drew while no refreshes were known yet
# (the first of a run, which may go faster than the display and lose a
# line), a line of the next three that went up before its refresh (the
# clock had few reports yet to number them by) and the one before it, and a
# busy machine's lines as the log tells them: a line that went
# up after its refresh or was drawn late, the lines beside it, a line thrown away right after
# it or a refresh or more before the next was drawn (the compositor, behind,
# got the next picture before it showed this one), a line drawn later after
# the one before than its refreshes allow, and lines whose report came too
# late for the log. Lines late, lost or unreported must stay a quarter at
# most.
# Prints what breaks the rule; fails if anything does.
lines_went_up()
{
    awk -F '\t' -v pace="$2" -v total="$lines" -v named="$clock_named" '
        function fail(text) { if (++failed <= 8) print "  " text }
        /^# clock: / { clock = substr($0, 10) }
        /^[0-9]/ {
            n++; line[n] = $1; scheduled[n] = $2; presented[n] = $3; refreshes[n] = $5; state[n] = $6; drawn[n] = $7
            if ($3 != "-") { if (!first) { first = $3; firstAt = $4 } last = $3; lastAt = $4 }
        }
        END {
            if (index(clock, named) != 1) fail("the clock is \"" clock "\", not " named)
            if (n != total) fail(n " rows for " total " lines")
            if (last <= first) { fail("no refreshes reported"); exit 1 }
            period = (lastAt - firstAt) / (last - first)
            ratio = pace / period
            low = int(ratio * 0.95); high = ratio * 1.05; high = int(high) + (high > int(high))
            if (low < 1) low = 1
            if (high < 1) high = 1
            for (cold = 0; cold < n && scheduled[cold + 1] == "-"; ) cold++
            for (i = 1; i <= n; i++) {
                late = state[i] == "missed" || state[i] == "late"
                # Drawn later after the line before than its refreshes allow:
                # the program did not get the processor in time.
                if (i > cold + 1 && drawn[i] - drawn[i - 1] > (high + 0.5) * period) late = 1
                busy += i > cold && (late || state[i] == "discarded")
                excused[i] = excused[i] || i <= cold || late || scheduled[i] == "-"
                # Up before its refresh, while the clock had few reports yet
                # to number the refreshes by.
                if (i <= cold + 3 && presented[i] != "-" && presented[i] + 0 < scheduled[i] + 0)
                    excused[i] = excused[i - 1] = 1
                if (late) { excused[i - 1] = excused[i + 1] = 1 }
                if (state[i] == "discarded") {
                    excused[i] = 1
                    # Thrown away although the next picture came a refresh
                    # or more after it: the compositor was behind, not Kadrix.
                    if (i > cold && state[i - 1] != "missed" && state[i - 1] != "discarded" &&
                        !(i < n && drawn[i + 1] - drawn[i] >= 0.9 * period))
                        fail("line " i " was thrown away unseen")
                } else if (presented[i] == "-") {
                    # The log waits for a report so many lines only.
                    busy++
                    excused[i] = excused[i - 1] = excused[i + 1] = 1
                }
            }
            for (i = 1; i <= n; i++) {
                if (excused[i]) continue
                step = scheduled[i] - scheduled[i - 1]
                if (i > 1 && !excused[i - 1] && (step < low || step > high))
                    fail(sprintf("line %d was timed %d refreshes after the one before, not %d%s", i, step, low, low == high ? "" : " to " high))
                if (i < n && (refreshes[i] < low || refreshes[i] > high))
                    fail(sprintf("line %d was up for %s refreshes, not %d%s", i, refreshes[i], low, low == high ? "" : " to " high))
            }
            if (busy > n / 4) fail(busy " of " n " lines late, lost or unreported: too busy to tell")
            if (failed > 8) print "  and " failed - 8 " more"
            printf "  T = %.3f ms: %d to %d refreshes a line; %d lines late or lost, %d drawn before the refreshes were known\n", period, low, high, busy, cold
            exit failed > 0
        }' "$1"
}

echo "- the refresh clock of a window shown, hidden, shown again and minimised"
told=$(cd "$dir" && QT_QPA_PLATFORM=wayland timeout 120 "$clock" 2>>"$dir/clock.log") ||
    fail "wayland-clock failed: $told $(tail -5 "$dir/clock.log")"
echo "$told" | sed 's/^/  /'
echo "$told" | awk '
    $1 == "clock" { clock = $2 }
    $1 ~ /^shown/ && $2 < 20 { print "  only " $2 " refreshes told while " $1; bad = 1 }
    $1 == "hidden" && $2 != 0 { print "  " $2 " refreshes told while hidden"; bad = 1 }
    # A compositor without minimising keeps the window on screen.
    $1 == "minimised" && $3 == "off-screen" && $2 != 0 { print "  " $2 " refreshes told while minimised"; bad = 1 }
    $1 == "minimised" && $3 == "on-screen" && $2 < 20 { print "  only " $2 " refreshes told while minimised on screen"; bad = 1 }
    END { if (clock != "Wayland") { print "  the clock is " clock; bad = 1 } exit bad }' ||
    fail "the refresh clock did not follow the window on and off the screen"

failed=()
for pace in 10 20 40; do
    echo "- playing once through at $pace ms"
    log=$dir/frames-$pace.log
    play_once "$pace" "$log"
    tail -1 "$log" | sed 's/^# /  /'
    lines_went_up "$log" "$pace" || failed+=("$pace ms")
done
[ ${#failed[@]} -eq 0 ] || fail "lines not on their refreshes at ${failed[*]} (logs in $dir)"
echo "PASSED"
