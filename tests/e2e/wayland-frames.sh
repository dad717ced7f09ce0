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
# kwin_wayland 5.27 has no presentation-time: the frame callbacks lead
# there from the start. It runs in a window of a headless sway's (its
# Wayland backend), which is its output: kwin repaints it on sway's
# refreshes, and sway's output shows what kwin shows.
#
# On sway and kwin the screen is also watched from outside: wlframes
# records every repaint of sway's output and reads from each which line it
# shows (the file's lines are written as wlframes reads them: marks, tall
# and short, that spell the line's number). A headless output has no
# refreshes but its repaints: the log is joined with that record line by
# line, each line the log says went up on screen for as many repaints as
# the log says it stood refreshes, and each line it says was never shown
# never on screen. Before it is trusted, wlframes is held to wlpictures, a
# window exact by construction, and to the same window deliberately wrong:
# it must see exactly what each did.
#
# usage: wayland-frames.sh KADRIX-BINARY WAYLAND-CLOCK-BINARY
#                          [weston | sway|kwin WLFRAMES-BINARY WLPICTURES-BINARY]
set -u
SKIP=77

usage()
{
    echo "usage: $0 KADRIX-BINARY WAYLAND-CLOCK-BINARY [weston | sway|kwin WLFRAMES-BINARY WLPICTURES-BINARY]" >&2
    exit 2
}
compositor=${3:-weston}
case $compositor in
weston)
    [ $# -le 3 ] || usage
    clock_named='Wayland presentation-time'
    ;;
sway | kwin)
    [ $# -eq 5 ] || usage
    clock_named='Wayland frame callbacks'
    ;;
*)
    [ $# -ge 2 ] || usage
    echo "$0: no compositor \"$compositor\" (weston, sway, kwin)" >&2
    exit 2
    ;;
esac
[ $# -ge 2 ] || usage
needed=$compositor
[ "$compositor" = kwin ] && needed="kwin_wayland sway"
for command in $needed; do
    command -v "$command" >/dev/null || {
        echo "SKIPPED: $command is not installed (scripts/install-deps.sh)"
        exit "$SKIP"
    }
done
binary=$(realpath "$1")
clock=$(realpath "$2")
observer=
pictures=
if [ $# -eq 5 ]; then
    observer=$(realpath "$4")
    pictures=$(realpath "$5")
fi
# The compositor keeps the display's time on timers of its own: where root
# may, it and the program run ahead of the builds of a busy machine.
[ "$(id -u)" -eq 0 ] && renice -n -10 -p $$ >/dev/null
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/westonsession.sh"
# shellcheck disable=SC2086 # no observer on weston: no words
weston_as_user "$0" "$binary" "$clock" $observer $pictures -- "$binary" "$clock" "$compositor" $observer $pictures

KADRIX_PID=
OBSERVER_PID=
fail()
{
    [ -n "$KADRIX_PID" ] && kill -9 "$KADRIX_PID" 2>/dev/null
    [ -n "$OBSERVER_PID" ] && kill -9 "$OBSERVER_PID" 2>/dev/null
    weston_fail "$@"
}

if [ "$compositor" = weston ]; then
    echo "- starting weston, a 59 Hz display"
    WESTON_INI=$(printf '[core]\nrepaint-window=16')
    weston_start wayland-frames
elif [ "$compositor" = sway ]; then
    echo "- starting sway, headless, 60 Hz at most"
    sway_start wayland-frames
else
    echo "- starting kwin_wayland in a window of sway's, headless, 60 Hz at most"
    kwin_start wayland-frames
fi
dir=$WESTON_DIR
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$binary").conf
mkdir -p "$(dirname "$store")"

# Distinct lines, so that each tick paints a picture of its own; where the
# screen is watched, lines that spell their numbers as the observer reads
# them.
lines=150
text=$dir/text.txt
if [ -n "$observer" ]; then
    "$observer" --text "$lines" >"$text" || fail "wlframes cannot write the lines"
else
    for i in $(seq 1 "$lines"); do
        printf 'Строка %03d из %d\n' "$i" "$lines"
    done | head -c -1 >"$text"
fi

# The band of the 1024x768 output the observer reads: the middle of the
# caption, whether Kadrix's window fills the output (sway) or stands in its
# middle at its first size (kwin), with a title bar or none; clear of the
# menu bar.
band=300,364,424,72

# usage: watch_start RECORD
# Starts wlframes on the output, recording into RECORD, and waits until it
# watches.
watch_start()
{
    WAYLAND_DISPLAY=${HOST_DISPLAY:-$WAYLAND_DISPLAY} "$observer" --region "$band" 600 >"$1" 2>>"$dir/wlframes.log" &
    OBSERVER_PID=$!
    local deadline=$((SECONDS + 30))
    until grep -q '^watching' "$1" 2>/dev/null; do
        kill -0 "$OBSERVER_PID" 2>/dev/null || fail "wlframes ended: $(tail -3 "$dir/wlframes.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "wlframes did not start watching in 30s"
        sleep 0.05
    done
}

# usage: watch_end
# Ends wlframes, which then writes its record.
watch_end()
{
    kill -TERM "$OBSERVER_PID"
    wait "$OBSERVER_PID" || fail "wlframes ended with status $?: $(tail -3 "$dir/wlframes.log")"
    OBSERVER_PID=
}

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
# whose row its end writes. Where the screen is watched, wlframes records it
# meanwhile into LOG.screen.
play_once()
{
    printf '[TMainForm]\nTimer_Interval=%s\nWrap1_Checked=False\n' "$1" >"$store" || fail "cannot write $store"
    [ -n "$observer" ] && watch_start "$2.screen"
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
    [ -n "$observer" ] && watch_end
    return 0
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

# usage: lines_seen RECORD LOG
# The record of the screen RECORD (wlframes), joined with the frame log LOG
# line by line: each line went up once at most, after the one before; no
# picture between the first line and the last shows anything but a line;
# each line the log says went up was on screen, for the repaints the log
# says it stood (where it says, and but the last, which stays up until
# Kadrix ends), or, where the output did not repaint, for as long as that
# many refreshes of the period, and each line it says was never shown was
# not; so the totals' lines never shown are those the screen never showed.
# Prints what breaks the rule; fails if anything does.
lines_seen()
{
    awk -F '\t' -v record="$1" '
        function fail(text) { if (++failed <= 8) print "  " text }
        BEGIN {
            while ((getline row < record) > 0) {
                split(row, f, " ")
                if (f[1] == "summary") summary = row
                if (f[1] != "picture") continue
                pictures++
                if (f[2] == "-" || f[2] == "?") { odd[pictures] = f[2]; continue }
                if (f[2] in frames) fail("line " f[2] " went up twice")
                else if (f[2] + 0 <= last) fail("line " f[2] " went up after line " last)
                frames[f[2]] = f[4]
                on[f[2]] = f[6]
                last = f[2] + 0
                if (!first) first = pictures
                final = pictures
            }
            for (i = first; i <= final; i++)
                if (i in odd) fail("a picture between the lines showed " (odd[i] == "-" ? "no line" : "marks that are no line"))
            if (summary == "") fail("wlframes recorded nothing")
            split(summary, s, " ")
            period = substr(s[6], 11) + 0
        }
        /^[0-9]/ { rows[++n] = $0 }
        /^# [0-9]+ lines, / { totals = $0 }
        END {
            for (i = 1; i <= n; i++) {
                split(rows[i], f, "\t")
                line = f[1]; stood = f[5]; shown = f[6] != "discarded" && stood != "0"
                seen = line in frames
                if (!shown) unseen++
                if (!seen) { outside++; if (shown) fail(sprintf("line %d: the log says it went up (%s refreshes), the screen never showed it", line, stood)) }
                else if (!shown) fail(sprintf("line %d: the log says it was never shown, the screen showed it for %d repaints", line, frames[line]))
                else if (i < n && stood != "-" && stood != frames[line]) {
                    # An output with nothing new to show does not repaint: a
                    # line may stand longer than its repaints, as long as
                    # the log counts refreshes by the period.
                    if (on[line] != "-" && int(on[line] / period + 0.5) == stood + 0) idle++
                    else fail(sprintf("line %d stood %d repaints on the screen (%s ms), %s refreshes by the log", line, frames[line], on[line], stood))
                }
            }
            match(totals, /[0-9]+ never shown/)
            told = substr(totals, RSTART, RLENGTH) + 0
            if (RSTART == 0) fail("the log has no totals")
            else if (told != outside) fail(sprintf("the log says %d lines were never shown, the screen showed all but %d", told, outside))
            if (failed > 8) print "  and " failed - 8 " more"
            printf "  on the screen: %d lines of %d (the log: %d never shown), %d standing longer than their repaints; repaints every %.3f ms\n", n - outside, n, unseen, idle, period
            exit failed > 0
        }' "$2"
}

# usage: observer_holds EVERY [--hold K | --drop K]
# wlpictures shows 30 numbers, each for EVERY refreshes (or, with an option,
# deliberately not) while wlframes watches: wlframes must have seen each
# number the window says it showed, in order, for as many repaints, and none
# of those it says it dropped. Prints what differs; fails if anything does.
observer_holds()
{
    local name=observer-$*
    name=${name// /}
    watch_start "$dir/$name.screen"
    (cd "$dir" && timeout 60 "$pictures" 30 "$@") >"$dir/$name.said" 2>>"$dir/wlpictures.log" ||
        fail "wlpictures $* failed: $(tail -3 "$dir/wlpictures.log")"
    watch_end
    awk -v said="$dir/$name.said" -v every="$1" -v wrong="${2-}" -v args="$*" '
        function fail(text) { if (++failed <= 8) print "  " text }
        BEGIN {
            while ((getline row < said) > 0) {
                split(row, f, " ")
                if (f[1] == "shown") { n++; number[n] = f[2]; refreshes[n] = f[3]; if (f[3] != every) odd++ }
                if (f[1] == "dropped") { dropped[f[2]] = 1; drops++ }
            }
        }
        $1 == "picture" && $2 == "?" { fail("a picture showed marks that are no number") }
        $1 == "picture" && $2 != "-" && $2 != "?" {
            m++
            if ($2 in dropped) fail("number " $2 " was dropped, yet seen for " $4 " repaints")
            if (m > n) fail("number " $2 " seen, for " $4 " repaints, after the last the window showed")
            else if ($2 != number[m] || $4 != refreshes[m])
                fail(sprintf("the window showed %d for %d refreshes, wlframes saw %s for %d", number[m], refreshes[m], $2, $4))
        }
        END {
            if (m < n) fail(sprintf("wlframes saw %d numbers, the window showed %d", m, n))
            if (wrong != "" && drops + odd == 0) fail("the window was not wrong")
            if (wrong == "" && drops + odd != 0) fail("the window was not exact")
            if (failed > 8) print "  and " failed - 8 " more"
            printf "  %s: %d numbers seen as shown, %d of them held, %d dropped unseen\n", args, m, odd, drops
            exit failed > 0
        }' "$dir/$name.screen"
}

if [ -n "$observer" ]; then
    echo "- wlframes, held to a window exact by construction and to one deliberately wrong"
    held=()
    for client in "1" "2" "2 --hold 7" "2 --drop 7" "1 --drop 7"; do
        # shellcheck disable=SC2086 # the window's arguments
        observer_holds $client || held+=("$client")
    done
    [ ${#held[@]} -eq 0 ] || fail "wlframes did not see what wlpictures did (${held[*]})"
fi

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
    if [ -n "$observer" ]; then
        lines_seen "$log.screen" "$log" || failed+=("$pace ms on the screen")
    fi
done
[ ${#failed[@]} -eq 0 ] || fail "lines not on their refreshes at ${failed[*]} (logs in $dir)"
echo "PASSED"
