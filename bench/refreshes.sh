#!/bin/bash
# Kadrix, the bare Qt window under a menu bar and the reference client
# (x11reference: each line queued with Present for its refresh, exact by
# construction), taking turns on one private Xvfb whose Present extension
# keeps a display clock of RATE Hz: each plays at each pace while x11frames
# counts, from outside, the refreshes every line stays on screen, and
# FrameClock notes the program's CPU time around the count; idle, and with a
# busy loop on the CPU the program runs on and another on the X server's.
# Kadrix's and the reference's frame logs are joined with the count line by
# line (framejoin). Run by bench/side-by-side.sh once per rate; BenchReport
# makes the table.
#
# usage: bench/refreshes.sh BUILD-DIR RESULTS-DIR RATE
#   BENCH_KADRIX=PROGRAM   measures another build of Kadrix
#   BENCH_EARLIER=PROGRAM  measures an earlier build of Kadrix as well, in
#                          the same turns, for its CPU per line; its file
#                          must be named Kadrix, whose settings it reads
#   BENCH_QUICK=1          counts for 2 s a pace instead of 5, in one turn
#   BENCH_PACES="MS ..."   the paces, 10 20 40 50 100 unless told
#   BENCH_LOADS="..."      idle, busy or both (the default)
#   BENCH_CPUS="X P O"     the CPUs of the X server, of the program and of
#                          the counter, each pinned with taskset; the first
#                          three this script may use unless told (one CPU
#                          may stand for several)
#   BENCH_STATUS_LINE=1    plays with Kadrix's status line on
#   BENCH_TURNS=N          counts each program N times at each pace, 3 unless
#                          told: the CPU time a virtual machine reports of a
#                          program varies by half from one count to the next
# Writes into RESULTS-DIR, for each program (kadrix, earlier, bare,
# reference), pace, rate, load and turn:
#   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.count  what x11frames printed
#   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.clock  FrameClock's output, a mark
#                                                at either end of the count
#   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.log    the frame log (kadrix,
#                                                reference)
#   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.join   framejoin's of the two
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: refreshes.sh BUILD-DIR RESULTS-DIR RATE}")
mkdir -p "${2:?usage: refreshes.sh BUILD-DIR RESULTS-DIR RATE}" || exit 1
results=$(realpath "$2")
rate=${3:?usage: refreshes.sh BUILD-DIR RESULTS-DIR RATE}
KADRIX=${BENCH_KADRIX:-$build/app/Kadrix}
BARE=$build/bench/BareWindow
CLOCK=$build/bench/FrameClock
FRAMES=$build/tools/x11/x11frames
X11SHOT=$build/tools/x11/x11shot
REFERENCE=$build/tools/x11/x11reference
JOIN=$build/tools/x11/framejoin
for tool in "$KADRIX" "$BARE" "$CLOCK" "$FRAMES" "$X11SHOT" "$REFERENCE" "$JOIN"; do
    [ -x "$tool" ] || { echo "$tool is missing: run 'make build' first" >&2; exit 1; }
done
seconds=5 turns=${BENCH_TURNS:-3}
[ -n "${BENCH_QUICK-}" ] && seconds=2 turns=${BENCH_TURNS:-1}
paces=${BENCH_PACES:-10 20 40 50 100}
loads=${BENCH_LOADS:-idle busy}
# shellcheck disable=SC2206 # CPUs, one a word
cpus=(${BENCH_CPUS:-$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -n 3)})
xcpu=${cpus[0]} pcpu=${cpus[1]:-${cpus[0]}} ocpu=${cpus[2]:-${cpus[1]:-${cpus[0]}}}

# shellcheck source-path=SCRIPTDIR/../scripts
. "$root/scripts/x11session.sh"
. "$root/scripts/busy-loops.sh"
SESSION_XVFB_ARGS="-fakescreenfps $rate"
CLOCK_PID=
refreshes_end()
{
    local status=$?
    session_stop_process CLOCK_PID
    stop_busy_loops
    (exit "$status")
    session_end
}

trap refreshes_end EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
session_start "refreshes-$rate"
taskset -a -p -c "$xcpu" "$XVFB_PID" >/dev/null || session_fail "taskset cannot pin Xvfb to CPU $xcpu"

# The file both play: distinct lines, so that every tick repaints.
text=$SESSION_DIR/text.txt
for i in $(seq 1 40); do
    printf 'Строка %02d: каждая строка сменяет предыдущую\n' "$i"
done >"$text"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
mkdir -p "$(dirname "$store")"

# usage: count NAME PROGRAM [ARGUMENT...]
# Starts PROGRAM under FrameClock, lets it play a second, then counts for
# the seconds given between two marks.
count()
{
    local name=$1
    shift
    taskset -c "$pcpu" "$CLOCK" "$results/$name.clock" -- "$@" >>"$SESSION_DIR/programs.log" 2>&1 &
    CLOCK_PID=$!
    local deadline=$((SECONDS + SESSION_WAIT)) frame
    while :; do
        frame=$(grep -m 1 '^frame ' "$results/$name.clock" 2>/dev/null)
        [ -n "$frame" ] && break
        kill -0 "$CLOCK_PID" 2>/dev/null || session_fail "$(basename "$1") ended: $(tail -n 5 "$SESSION_DIR/programs.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no window of $(basename "$1") within ${SESSION_WAIT}s"
        sleep 0.02
    done
    x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"
    sleep 1
    kill -USR1 "$CLOCK_PID"
    timeout $((seconds + 30)) taskset -c "$ocpu" "$FRAMES" "$seconds" "${frame##* }" >"$results/$name.count" ||
        session_fail "x11frames failed on $(basename "$1")"
    kill -USR1 "$CLOCK_PID"
    sleep 0.2
    session_stop_process CLOCK_PID
    if [ -s "$results/$name.log" ]; then
        "$JOIN" "$results/$name.log" "$results/$name.count" >"$results/$name.join" ||
            printf 'framejoin found nothing to join for %s\n' "$name" >&2
    fi
}

# Each turn takes the programs in another order, and the turns of one pace
# follow each other, so that what else the machine does falls on all alike.
order=(kadrix bare reference)
if [ -n "${BENCH_EARLIER-}" ]; then
    [ -x "$BENCH_EARLIER" ] || session_fail "$BENCH_EARLIER is not a program"
    order=(kadrix earlier bare reference)
fi
for load in $loads; do
    [ "$load" = busy ] && start_busy_loops "$pcpu" "$xcpu"
    for pace in $paces; do
        printf '[TMainForm]\nTimer_Interval=%s\nStatusBar_Visible=%s\n' "$pace" \
            "$([ -n "${BENCH_STATUS_LINE-}" ] && echo True || echo False)" >"$store" || session_fail "cannot write $store"
        for turn in $(seq 1 "$turns"); do
            session_step "$rate Hz, $load, $pace ms, turn $turn of $turns"
            for program in "${order[@]}"; do
                name=refreshes-$program-$pace-$rate-$load-$turn
                case $program in
                kadrix) count "$name" "$KADRIX" --frame-log "$results/$name.log" "$text" ;;
                earlier) count "$name" "$BENCH_EARLIER" "$text" ;;
                bare) count "$name" "$BARE" "$text" "$pace" --menu ;;
                reference) count "$name" "$REFERENCE" --log "$results/$name.log" "$pace" ;;
                esac
            done
            order=("${order[@]:1}" "${order[0]}")
        done
    done
    stop_busy_loops
done
