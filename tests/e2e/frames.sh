#!/bin/bash
# End to end: every line reaches the screen, for as long as the pace gives
# it. The real program plays a real file on an X server whose Present
# extension keeps a 60 Hz display clock, and x11frames counts from outside
# the refreshes each line stays on screen: at 10, 20, 40 and 50 ms, at 10 and
# 20 ms again with busy loops on the CPU the program runs on, and once with
# the window minimised for a while and brought back, when playback must have
# gone on unseen and must go on after it without a burst. At every pace the
# program's frame log, joined line by line with the count (framejoin), says
# what the count saw: the refresh each line went up on, how many it stood,
# and which missed their refresh or went up before it. With
# FRAMES_STATUS_LINE=1 the status line is on and repaints at every line:
# the caption's refreshes must be the same.
#
# usage: frames.sh KADRIX-BINARY X11SHOT-BINARY X11FRAMES-BINARY FRAMEJOIN-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
. "$(dirname "$0")/../../scripts/busy-loops.sh"
if [ $# -ne 4 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY X11FRAMES-BINARY FRAMEJOIN-BINARY" >&2
    exit 2
fi
X11FRAMES=$3 FRAMEJOIN=$4
SESSION_XVFB_ARGS="-fakescreenfps 60"
e2e_begin frames "$1" "$2"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
mkdir -p "$(dirname "$store")"
status_line=StatusBar_Visible=${FRAMES_STATUS_LINE:+True}
[ -n "${FRAMES_STATUS_LINE-}" ] || status_line=StatusBar_Visible=False
OBSERVER_PID=
frames_end()
{
    local status=$?
    session_stop_process OBSERVER_PID
    stop_busy_loops
    (exit "$status")
    session_end
}

trap frames_end EXIT

# usage: lines_keep_pace FRAMES PACE LOG [LINES]
# The rule, for what x11frames saw (FRAMES) of playback at PACE ms on a
# display of refresh period T: every line is on screen, for ⌊P/T⌋ or ⌈P/T⌉
# refreshes, for exactly one when P < T (a twentieth of them may stand a
# refresh more or less: the X server times each client's refreshes with a
# timer of its own); and the lines stand on one grid of the pace, the k-th
# k·max(P, T)/T refreshes on, each within two refreshes of where it puts
# them, so that the pace neither drifts nor makes up for lost time in a
# burst. With LINES, the lines of a file played once through: the
# first line seen is its first and the last its last, so that the lines
# played while the window was hidden count too, and the last one stays.
# Only where the display's clock itself skipped refreshes (a busy X server),
# or where the program's own frame log (LOG, written with --frame-log) says a
# line missed its refresh or was drawn so late that the next one waited (a
# busy machine), may the lines beside them stand
# off, and a new grid start after them; such lines must stay few.
# Prints what breaks the rule; fails if anything does.
lines_keep_pace()
{
    awk -v pace="$2" -v framelog="$3" -v total="${4-0}" '
        BEGIN {
            # The refreshes of the lines the program says went up late,
            # numbered by the X server for the program as for the observer.
            while ((getline row < framelog) > 0) {
                if (row ~ /^#/) continue
                split(row, f, "\t")
                if (f[6] == "missed" || f[6] == "early" || f[6] == "discarded" || f[6] == "late") late[f[3] != "-" ? f[3] : f[2]] = 1
            }
        }
        $1 == "summary" { for (i = 2; i <= NF; i++) { split($i, kv, "="); summary[kv[1]] = kv[2] } }
        $1 == "line" { n++; msc[n] = $3; refreshes[n] = $4; state[n] = $5; skipped[n] = $6 }
        function fail(text) { if (++failed <= 8) print "  " text }
        END {
            period = summary["period_ms"] + 0
            if (n < 2 || period <= 0) { fail("no lines seen"); exit 1 }
            ratio = pace / period
            step = ratio < 1 ? 1 : ratio
            # The period measured over a few seconds is good to some ten-
            # thousandths: a pace within a hundredth of a whole number of
            # refreshes is that number, and a grid may stretch by as much.
            near = int(ratio + 0.5)
            if (ratio < 1) low = high = 1
            else if (ratio - near < 0.01 && near - ratio < 0.01) low = high = near
            else { low = int(ratio); high = low + 1 }

            # Which line of the run each is: counted on from the first seen,
            # and after the window came back, back from the last.
            back = 0
            for (i = 1; i <= n; i++) {
                if (state[i] == "restored") { back = i; continue }
                index_[i] = ++k
            }
            if (back && total) {
                for (i = n; i > back; i--) index_[i] = total - (n - i)
                if (back == 1 || back == n || index_[back + 1] <= index_[back - 1] + 1)
                    fail("no line was played while the window was hidden")
                if (refreshes[n] < 2 * high)
                    fail("the last line seen is not the end of the file: it stayed " refreshes[n] " refreshes")
            } else if (back) {
                for (i = back + 1; i <= n; i++) delete index_[i]
            }

            # A skipped refresh may have moved the end of the line it fell
            # in and the start of the next, and the program may have dropped
            # or delayed lines meanwhile: a new grid starts after it. Lines
            # it delayed come one a refresh until they are back on the grid,
            # which takes a line for every refresh they gain on it, P/T - 1.
            # A new grid starts where the window came back too, but there,
            # given LINES, it must be the old one.
            segment = 1
            for (i = 1; i <= n; i++) {
                # The observer and the program are told of each refresh by
                # timers of their own: one may count a line a refresh later.
                if ((msc[i] in late) || ((msc[i] - 1) in late) || ((msc[i] + 1) in late)) {
                    skipped[i]++
                    if (i > 1) skipped[i - 1]++
                }
            }
            for (i = 1; i <= n; i++) {
                moved[i] = i > 1 && skipped[i - 1] > 0
                if (moved[i]) catching = ratio > 1 ? (skipped[i - 1] + 1) / (ratio - 1) : 0
                else if (catching >= 1 && refreshes[i - 1] == 1) { moved[i] = 1; catching-- }
                else catching = 0
                if (moved[i] || state[i] == "restored") segment++
                seg[i] = segment
                # Excused: what would break the rule, only beside them.
                excused += (moved[i] || skipped[i] > 0) && (refreshes[i] < low || refreshes[i] > high)
            }
            if (excused > n / 10)
                fail("too busy: " excused " of " n " lines off their refreshes: the X server skipped " summary["skipped"] " refreshes, the program missed " length(late))

            # A line on no refresh at all is never allowed; a refresh more
            # or less now and then is: the X server times the refreshes of
            # each client with a timer of its own, so the observer and the
            # program may put a line a refresh apart.
            for (i = 1; i <= n; i++)
                if (state[i] == "whole" && !moved[i] && !skipped[i] && (refreshes[i] < low || refreshes[i] > high)) {
                    off++
                    if (refreshes[i] == 0 || refreshes[i] < low - 1 || refreshes[i] > high + 1)
                        fail("line " i " was on " refreshes[i] " refreshes, not " (low == high ? low : low " or " high))
                    else
                        offline = offline " " i ":" refreshes[i]
                }
            if (off > n / 20)
                fail("lines on other numbers of refreshes than " (low == high ? low : low " or " high) ":" offline)

            # Where each line stands against the grid, in refreshes; of each
            # grid, the middle line is the reference.
            for (i = 1; i <= n; i++)
                if ((i in index_) && !moved[i] && !skipped[i]) {
                    at[i] = msc[i] - index_[i] * step
                    members[seg[i]] = members[seg[i]] sprintf(" %.4f", at[i])
                }
            for (g in members) middle[g] = median(members[g])
            if (back && total) {
                # The grid of the lines before the window went away goes on.
                before = after = 0
                for (i = back - 1; i >= 1 && !before; i--) if (i in at) before = seg[i]
                for (i = back + 1; i <= n && !after; i++) if (i in at) after = seg[i]
                if (before && after) {
                    if (middle[after] - middle[before] > 2 || middle[before] - middle[after] > 2)
                        fail(sprintf("after the window came back the lines stand %+.2f refreshes off the pace", middle[after] - middle[before]))
                } else {
                    fail("too few lines on either side of the hidden while to tell whether playback went on")
                }
            }
            slack = 2 + uncertainty * (msc[n] - msc[1])
            for (i = 1; i <= n; i++)
                if ((i in at) && (at[i] - middle[seg[i]] > slack || middle[seg[i]] - at[i] > slack))
                    fail(sprintf("line %d (of the run %d) stands %+.2f refreshes off the pace", i, index_[i], at[i] - middle[seg[i]]))
            if (failed > 8) print "  and " failed - 8 " more"
            if (offline) print "  (a refresh more or less:" offline ")"
            if (excused) print "  (" excused " lines off their refreshes beside " summary["skipped"] " refreshes the X server skipped and " length(late) " lines the program says missed their refresh)"
            exit failed > 0
        }
        function median(list,    v, m, i, j, t) {
            m = split(list, v, " ")
            for (i = 2; i <= m; i++)
                for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return v[int((m + 1) / 2)] + 0
        }' uncertainty=0.0005 "$1"
}

# usage: status_line_as_set
# The foot of the window is the status line's colour with it on, the
# caption's without: the caption and the status line are repainted in one
# picture, which the observer counts as one.
status_line_as_set()
{
    window_geometry "$MAIN_WINDOW" "the main window"
    local foot=$SESSION_DIR/shots/foot.png top=$SESSION_DIR/shots/caption-top.png
    shot "$foot" "$MAIN_WINDOW" 0 $((GEOMETRY_HEIGHT - 4)) "$GEOMETRY_WIDTH" 4
    # Below the menu bar.
    shot "$top" "$MAIN_WINDOW" 0 $((GEOMETRY_HEIGHT / 2 - 20)) "$GEOMETRY_WIDTH" 4
    if cmp -s "$foot" "$top"; then
        [ -z "${FRAMES_STATUS_LINE-}" ] || session_fail "no status line at the foot of the window"
    else
        [ -n "${FRAMES_STATUS_LINE-}" ] || session_fail "something other than the caption at the foot of the window"
    fi
}

# usage: log_agrees LOG FRAMES
# The frame log and the count, joined line by line, agree on every line.
log_agrees()
{
    local join
    join=$("$FRAMEJOIN" "$1" "$2") || { printf '  %s\n' "$join"; return 1; }
    printf '  %s\n' "$(tail -n 1 <<<"$join")"
    awk '$1 == "join" { for (i = 2; i <= NF; i++) { split($i, kv, "="); j[kv[1]] = kv[2] + 0 } }
        $1 == "line" && ++shown <= 8 { print "  line " substr($0, 6) }
        END {
            if (j["lines"] < 20) { print "  only " j["lines"] " lines joined"; exit 1 }
            exit j["disagree"] > 0
        }' <<<"$join"
}

# usage: play_at PACE SECONDS FRAMES LOG [CPU]
# Starts Kadrix on the looping text at PACE ms, its frame log into LOG, and
# counts for SECONDS; with CPU, Kadrix runs on that CPU alone, beside two
# busy loops.
play_at()
{
    printf '[TMainForm]\nTimer_Interval=%s\n%s\n' "$1" "$status_line" >"$store" || session_fail "cannot write $store"
    kadrix_start "$KADRIX" --frame-log "$4" "$text"
    if [ -n "${5-}" ]; then
        taskset -a -p -c "$5" "$KADRIX_PID" >/dev/null || session_fail "taskset cannot pin Kadrix to CPU $5"
        start_busy_loops "$5" "$5"
    fi
    x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"
    status_line_as_set
    session_step "counting refreshes at $1 ms"
    timeout $(($2 + 30)) "$X11FRAMES" "$2" "$MAIN_WINDOW" >"$3" 2>>"$SESSION_DIR/x11frames.log" ||
        session_fail "x11frames failed: $(cat "$SESSION_DIR/x11frames.log")"
    stop_busy_loops
    session_stop_process KADRIX_PID
}

# usage: wait_map_state ID STATE
# STATE as xwininfo says it: IsViewable, IsUnMapped.
wait_map_state()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    until x xwininfo -id "$1" 2>/dev/null | grep -q "Map State: $2"; do
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "window $1 is not $2 after ${SESSION_WAIT}s"
        sleep 0.05
    done
}

# Distinct lines, so that each tick repaints.
text=$SESSION_DIR/text.txt
for i in $(seq 1 40); do
    printf 'Строка %02d: каждая строка сменяет предыдущую\n' "$i"
done >"$text"
once=$SESSION_DIR/once.txt
for i in $(seq 1 150); do
    printf 'Строка %03d из 150\n' "$i"
done | head -c -1 >"$once"

failed=()
x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"

for pace in 10 20 40 50; do
    frames=$SESSION_DIR/frames-$pace.txt
    log=$SESSION_DIR/log-$pace.txt
    play_at "$pace" 4 "$frames" "$log"
    printf '  %s\n' "$(grep '^summary' "$frames")"
    if ! lines_keep_pace "$frames" "$pace" "$log"; then
        failed+=("$pace ms")
    fi
    log_agrees "$log" "$frames" || failed+=("$pace ms (the frame log)")
done

# The same under load: two busy loops on the one CPU Kadrix may use, the
# last this test may (whichever it is, and however many there are).
cpu=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status | tr ',' '\n' | tail -n 1)
cpu=${cpu##*-}
for pace in 10 20; do
    frames=$SESSION_DIR/frames-$pace-loaded.txt
    log=$SESSION_DIR/log-$pace-loaded.txt
    play_at "$pace" 4 "$frames" "$log" "$cpu"
    printf '  %s\n' "$(grep '^summary' "$frames")"
    if ! lines_keep_pace "$frames" "$pace" "$log"; then
        failed+=("$pace ms under load")
    fi
    log_agrees "$log" "$frames" || failed+=("$pace ms under load (the frame log)")
done

# 150 lines at 40 ms, without loop mode: a second in sight, a second and a
# half minimised, the rest in sight again up to the end of the file.
session_step "minimised for a while at 40 ms"
frames=$SESSION_DIR/frames-minimised.txt
printf '[TMainForm]\nTimer_Interval=40\nWrap1_Checked=False\n%s\n\n[TMainForm.MRUManager]\nItem_0=%s\n' "$status_line" \
    "$once" >"$store" ||
    session_fail "cannot write $store"
log=$SESSION_DIR/log-minimised.txt
kadrix_start "$KADRIX" --frame-log "$log"
wait_title "$MAIN_WINDOW" "Kadrix: "
"$X11FRAMES" 14 "$MAIN_WINDOW" >"$frames" 2>>"$SESSION_DIR/x11frames.log" &
OBSERVER_PID=$!
# Opened after the counting began, so that its first line is seen.
file_menu_keys Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $once"
x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"
sleep 1
x xdotool windowminimize "$MAIN_WINDOW" || session_fail "xdotool cannot minimise"
wait_map_state "$MAIN_WINDOW" IsUnMapped
sleep 1.5
x xdotool windowactivate "$MAIN_WINDOW" || session_fail "xdotool cannot bring the window back"
wait_map_state "$MAIN_WINDOW" IsViewable
deadline=$((SECONDS + 14 + SESSION_WAIT))
while kill -0 "$OBSERVER_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "x11frames does not end"
    sleep 0.1
done
wait "$OBSERVER_PID" || session_fail "x11frames failed: $(cat "$SESSION_DIR/x11frames.log")"
OBSERVER_PID=
printf '  %s\n' "$(grep '^summary' "$frames")"
awk '$1 == "line" && $5 == "restored" { found = 1 } END { exit !found }' "$frames" ||
    session_fail "x11frames saw the window neither go nor come back"
session_stop_process KADRIX_PID
if ! lines_keep_pace "$frames" 40 "$log" 150; then
    failed+=("minimised at 40 ms")
fi
log_agrees "$log" "$frames" || failed+=("minimised at 40 ms (the frame log)")

session_step "comparing the lines with their pace"
[ ${#failed[@]} -eq 0 ] || session_fail "lines off their refreshes at ${failed[*]}"
echo "PASSED"
