#!/bin/bash
# Kadrix side by side with a bare Qt 6 window (bench/BareWindow.cpp), both
# measured from outside on one private Xvfb with a window manager, taking
# turns: time to the first painted window (of the bare window under a menu
# bar too), then playing the same file at each interval, every repaint timed
# by FrameClock as it reaches the X server, CPU and resident memory read from
# /proc around the measured ticks; then, on X servers of their own with
# display clocks of 60 and 144 Hz, on how many refreshes each line stays
# (bench/refreshes.sh).
# BenchReport then prints the tables and draws the picture.
#
# usage: bench/side-by-side.sh BUILD-DIR [PICTURE.png]
#   BENCH_QUICK=1   fewer start-ups, fewer ticks, one round
#   BENCH_KEEP=1    keeps the folder of raw timings
#   BENCH_KADRIX=PROGRAM   measures another build of Kadrix
#   BENCH_EARLIER=PROGRAM  adds an earlier build of Kadrix to the refresh
#                          table, for the CPU a line costs each; its file
#                          must be named Kadrix, whose settings it reads
#   BENCH_STARTS=N, BENCH_ROUNDS=N, BENCH_RUNS="INTERVAL:TICKS ..."
#                   overrides the number of start-ups, of rounds, and the
#                   intervals played with their ticks
#   BENCH_RATES="HZ ...", BENCH_PACES="MS ...", BENCH_TURNS=N
#                   the display rates, paces and turns of the refresh count,
#                   60 144, 10 20 40 50 and 3 unless told
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: side-by-side.sh BUILD-DIR [PICTURE.png]}")
picture=${2:-$build/bench/side-by-side.png}
KADRIX=${BENCH_KADRIX:-$build/app/Kadrix}
BARE=$build/bench/BareWindow
CLOCK=$build/bench/FrameClock
REPORT=$build/bench/BenchReport
X11SHOT=$build/tools/x11/x11shot
for tool in "$KADRIX" "$BARE" "$CLOCK" "$REPORT" "$X11SHOT" "$build/tools/x11/x11frames" \
    "$build/tools/x11/x11reference" "$build/tools/x11/framejoin"; do
    [ -x "$tool" ] || { echo "$tool is missing: run 'make build' first" >&2; exit 1; }
done

if [ -n "${BENCH_QUICK-}" ]; then
    STARTS=5 ROUNDS=1 RUNS="10:200 40:100 1000:8"
else
    STARTS=15 ROUNDS=2 RUNS="10:500 40:250 1000:30"
fi
STARTS=${BENCH_STARTS:-$STARTS} ROUNDS=${BENCH_ROUNDS:-$ROUNDS} RUNS=${BENCH_RUNS:-$RUNS}

# shellcheck source-path=SCRIPTDIR/../scripts
. "$root/scripts/x11session.sh"

OPENBOX_PID=
CLOCK_PID=
bench_end()
{
    local status=$?
    session_stop_process CLOCK_PID
    session_stop_process OPENBOX_PID
    [ -n "${BENCH_KEEP-}" ] && SESSION_KEEP=1
    (exit "$status")
    session_end
}
trap bench_end EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
session_start bench
results=$SESSION_DIR/results
mkdir -p "$results"

session_step "starting the window manager"
openbox --sm-disable >"$SESSION_DIR/openbox.log" 2>&1 &
OPENBOX_PID=$!
deadline=$((SECONDS + SESSION_WAIT))
until x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$OPENBOX_PID" 2>/dev/null || session_fail "openbox ended: $(cat "$SESSION_DIR/openbox.log")"
    [ "$SECONDS" -lt "$deadline" ] || session_fail "openbox did not start"
    sleep 0.05
done

# The file both play: lines of a few words, Russian and English, 1 KiB.
text=$SESSION_DIR/text.txt
for i in $(seq 1 12); do
    printf 'Строка %02d: каждая строка сменяет предыдущую\n' "$i"
done | head -c 1024 >"$text"
# The same lines over its first MiB, then a hole up to 1 GiB.
big=$SESSION_DIR/big.txt
for _ in $(seq 1 1024); do cat "$text"; done >"$big"
truncate -s 1G "$big"

store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
# usage: kadrix_settings INTERVAL FILE
# The stored pace and one recent entry, FILE, to open from the File menu.
kadrix_settings()
{
    mkdir -p "$(dirname "$store")"
    printf '[TMainForm]\nTimer_Interval=%s\n\n[TMainForm.MRUManager]\nItem_0=%s\n' "$1" "$2" >"$store"
}

# usage: clock_start OUTPUT PROGRAM [ARGUMENT...]
# Starts PROGRAM under FrameClock and waits for its first painted window:
# KADRIX_PID (whatever the program) and MAIN_WINDOW.
clock_start()
{
    local output=$1
    shift
    "$CLOCK" "$output" -- "$@" >>"$SESSION_DIR/programs.log" 2>&1 &
    CLOCK_PID=$!
    local deadline=$((SECONDS + SESSION_WAIT)) frame
    while :; do
        frame=$(grep -m 1 '^frame ' "$output" 2>/dev/null)
        [ -n "$frame" ] && break
        kill -0 "$CLOCK_PID" 2>/dev/null || session_fail "$(basename "$1") ended: $(tail -n 5 "$SESSION_DIR/programs.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no window of $(basename "$1") within ${SESSION_WAIT}s"
        sleep 0.02
    done
    KADRIX_PID=$(awk '$1 == "start" { print $3 }' "$output")
    MAIN_WINDOW=${frame##* }
}

clock_stop()
{
    session_stop_process CLOCK_PID
    KADRIX_PID=
}

# usage: measure SECONDS-OF-WARM-UP SECONDS-MEASURED
# Marks the start and end of the measured ticks in FrameClock's output.
measure()
{
    sleep "$1"
    kill -USR1 "$CLOCK_PID"
    sleep "$2"
    kill -USR1 "$CLOCK_PID"
    sleep 0.2
}

seconds()
{
    awk -v ms="$1" -v n="$2" 'BEGIN { printf "%.3f", ms * n / 1000 }'
}

# usage: play_kadrix OUTPUT INTERVAL TICKS FILE
play_kadrix()
{
    kadrix_settings "$2" "$4"
    clock_start "$1" "$KADRIX"
    session_step "Kadrix: opening $(basename "$4") from the recent list, $2 ms"
    file_menu_keys Up Return
    wait_title "$MAIN_WINDOW" "Kadrix: $4"
    x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"
    measure "$(seconds "$2" 3)" "$(seconds "$2" "$3")"
    clock_stop
}

# usage: play_bare OUTPUT INTERVAL TICKS FILE
play_bare()
{
    session_step "bare window: playing $(basename "$4"), $2 ms"
    clock_start "$1" "$BARE" "$4" "$2"
    x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"
    measure "$(seconds "$2" 3)" "$(seconds "$2" "$3")"
    clock_stop
}

# Settle fonts and caches once for both before anything is timed.
kadrix_settings 1000 "$text"
clock_start "$results/warm-kadrix.frames" "$KADRIX"
clock_stop
clock_start "$results/warm-bare.frames" "$BARE" "$text" 1000
clock_stop
clock_start "$results/warm-menu.frames" "$BARE" "$text" 1000 --menu
clock_stop
rm -f "$results"/warm-*.frames

# Each start-up round takes the three in another order. "menu" is the bare
# window under a menu bar: where a Qt window with a menu starts at best.
programs=(kadrix bare menu)
for i in $(seq 1 "$STARTS"); do
    session_step "start-up $i of $STARTS"
    for j in 0 1 2; do
        program=${programs[$(((i + j) % 3))]}
        case $program in
        kadrix) clock_start "$results/startup-kadrix-$i.frames" "$KADRIX" ;;
        bare) clock_start "$results/startup-bare-$i.frames" "$BARE" "$text" 1000 ;;
        menu) clock_start "$results/startup-menu-$i.frames" "$BARE" "$text" 1000 --menu ;;
        esac
        clock_stop
    done
done

for round in $(seq 1 "$ROUNDS"); do
    for run in $RUNS; do
        interval=${run%%:*} ticks=${run##*:}
        if [ $((round % 2)) -eq 1 ]; then
            play_kadrix "$results/play-kadrix-$interval-$round.frames" "$interval" "$ticks" "$text"
            play_bare "$results/play-bare-$interval-$round.frames" "$interval" "$ticks" "$text"
        else
            play_bare "$results/play-bare-$interval-$round.frames" "$interval" "$ticks" "$text"
            play_kadrix "$results/play-kadrix-$interval-$round.frames" "$interval" "$ticks" "$text"
        fi
        if [ "$round" -eq 1 ] && [ "$interval" -eq 10 ]; then
            play_kadrix "$results/big-kadrix-$interval-$round.frames" "$interval" "$ticks" "$big"
        fi
    done
done

for rate in ${BENCH_RATES:-60 144}; do
    session_step "counting refreshes at $rate Hz"
    "$root/bench/refreshes.sh" "$build" "$results" "$rate" || session_fail "bench/refreshes.sh failed at $rate Hz"
done

session_step "reporting"
printf 'Machine: %s, %s CPUs; %s\n' "$(uname -m)" "$(nproc)" "$(uptime | sed 's/^ *//')"
"$REPORT" "$results" "$picture" || session_fail "BenchReport failed"
