#!/bin/bash
# End to end: full screen under the window manager of SESSION_WM (openbox,
# xfwm4; with SESSION_COMPOSITOR=1 xfwm4's compositor runs). F11 shows the
# caption alone on the whole screen: no menu bar, no status line, the window
# manager told it is full screen and the compositor asked to hand it straight
# to the display. Escape and F11 leave it for the normal window, at the
# rectangle it had. A close in full screen keeps that rectangle, and the next
# start is in the normal window there. The frame log says, each time the
# window changed, how it reached the display: with no compositor, composited,
# or handed straight to the display (unredirected).
#
# usage: full-screen.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
e2e_begin "full-screen-$SESSION_WM" "$@"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
shots=$SESSION_DIR/shots
read -r screen_width screen_height <<<"${SESSION_SCREEN/x/ }"
normal="200 150 600 200"

mkdir -p "$(dirname "$store")"
printf '[TMainForm]\nNormPos="200,150,800,350"\nTimer_Interval=100\nStatusBar_Visible=True\n' >"$store" ||
    session_fail "cannot write $store"
text=$SESSION_DIR/lines.txt
for i in $(seq 1 40); do
    printf 'line %02d\n' "$i"
done >"$text"
log=$SESSION_DIR/frames.log

press()
{
    x xdotool key --clearmodifiers "$@" || session_fail "xdotool cannot type"
}

# The window itself, inside any frame: "X Y WIDTH HEIGHT".
client_rect()
{
    local info
    info=$(x xwininfo -id "$MAIN_WINDOW" 2>/dev/null) || session_fail "no window $MAIN_WINDOW"
    printf '%s %s %s %s\n' "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Width: *//p' <<<"$info")" "$(sed -n 's/^ *Height: *//p' <<<"$info")"
}

# usage: band NAME Y: a picture of the whole screen's width, 16 rows from Y.
band()
{
    shot "$shots/$1.png" 0 0 "$2" "$screen_width" 16
}

enter_full_screen()
{
    session_step "pressing F11"
    press F11
    local deadline=$((SECONDS + SESSION_WAIT)) rect
    until rect=$(client_rect) && [ "$rect" = "0 0 $screen_width $screen_height" ]; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the window stands at $rect, not on the whole screen"
        sleep 0.05
    done
    x xprop -id "$MAIN_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
        session_fail "the window manager was not told: $(x xprop -id "$MAIN_WINDOW" _NET_WM_STATE)"
    x xprop -id "$MAIN_WINDOW" _NET_WM_BYPASS_COMPOSITOR | grep -qx '_NET_WM_BYPASS_COMPOSITOR(CARDINAL) = 1' ||
        session_fail "the compositor was not asked: $(x xprop -id "$MAIN_WINDOW" _NET_WM_BYPASS_COMPOSITOR)"
    # The caption's background from the top of the screen to its foot: the
    # line stands in the middle.
    session_step "looking for a menu bar or a status line on the full screen"
    local deadline=$((SECONDS + SESSION_WAIT))
    while :; do
        band top 0
        band above-middle $((screen_height / 4))
        band foot $((screen_height - 16))
        cmp -s "$shots/top.png" "$shots/above-middle.png" && cmp -s "$shots/foot.png" "$shots/above-middle.png" &&
            break
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the screen shows more than the caption (see $shots)"
        sleep 0.1
    done
}

# usage: leave_full_screen KEY
leave_full_screen()
{
    session_step "pressing $1"
    press "$1"
    wait_outer_rect "$MAIN_WINDOW" "$normal" "after $1"
    x xprop -id "$MAIN_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN &&
        session_fail "still full screen for the window manager"
    x xprop -id "$MAIN_WINDOW" _NET_WM_BYPASS_COMPOSITOR | grep -q '= 1' &&
        session_fail "the compositor is still asked to let the window by"
    return 0
}

kadrix_start "$KADRIX" --frame-log "$log" "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"
wait_outer_rect "$MAIN_WINDOW" "$normal" "the start"
focus_window "$MAIN_WINDOW"
press Escape
sleep 0.5
outer_rect "$MAIN_WINDOW"
[ "$OUTER_RECT" = "$normal" ] || session_fail "Escape in the normal window moved it to $OUTER_RECT"

# Each state long enough for the frame log to say where its lines went.
enter_full_screen
sleep 1.5
leave_full_screen Escape
sleep 1.5
enter_full_screen
sleep 1.5
leave_full_screen F11
sleep 1.5
enter_full_screen
sleep 1.5

session_step "closing the window in full screen"
x xdotool key --clearmodifiers alt+F4 || session_fail "xdotool cannot type"
wait_for_exit
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
grep -qxF 'NormPos="200,150,800,350"' "$store" ||
    session_fail "a close in full screen stored $(grep '^NormPos=' "$store"), not the normal rectangle"

session_step "reading the frame log's clock lines"
clocks=$(grep '^# clock: ' "$log" | sed 's/^# clock: [^;]*; //' | uniq)
printf '%s\n' "$clocks" | sed 's/^/  /'
# xfwm4 hands a window straight to the display only when it is mapped full
# screen with the request, not when a window already shown goes full screen:
# it is composited all the same, and the log says so.
if [ -n "$SESSION_COMPOSITOR" ]; then
    normal_way="composited" full_way="full screen, (composited|unredirected)"
else
    normal_way="no compositor" full_way="full screen, no compositor"
fi
expected=$(printf '%s\n' "$normal_way" "$full_way" "$normal_way" "$full_way" "$normal_way" "$full_way")
[ "$(printf '%s\n' "$clocks" | wc -l)" -eq 6 ] && paste -d '\t' <(printf '%s\n' "$expected") <(printf '%s\n' "$clocks") |
    awk -F '\t' '$2 !~ ("^" $1 "$") { bad = 1 } END { exit bad }' ||
    session_fail "the frame log says the window reached the display as above, not $(tr '\n' ' ' <<<"$expected")"

kadrix_start "$KADRIX"
session_step "starting again after a close in full screen"
wait_outer_rect "$MAIN_WINDOW" "$normal" "the next start"
x xprop -id "$MAIN_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && session_fail "the next start is full screen"
# The recent file stands below Exit now: closed through the window manager.
focus_window "$MAIN_WINDOW"
x xdotool key --clearmodifiers alt+F4 || session_fail "xdotool cannot type"
wait_for_exit
grep -qxF 'NormPos="200,150,800,350"' "$store" || session_fail "the next run stored $(grep '^NormPos=' "$store")"
echo "PASSED"
