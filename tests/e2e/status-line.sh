#!/bin/bash
# End to end: the status line and the keys that step through a paused file,
# on the real program under openbox, on a display that refreshes at 60 Hz.
# A first run is as it always was: the window at its designed place and size,
# no status line, "StatusBar_Visible=False" stored. Turned on through
# Настройки, the status line says the pace and that no file is open, and is
# still on after a restart. Paused before its first line, Right three times
# shows lines 1 to 3 and Left line 2 again, as the caption and the status
# line (line number and share of the file) both say; "+" three times while
# paused is said at once. After two seconds of playing at 100 ms the status
# line says 6 refreshes a line (or 5 to 7), a line of the file and the share of the file
# up to it. The status line's text is read back as X11 programs hand text
# to each other: a double click selects it into the primary selection.
#
# usage: status-line.sh KADRIX-BINARY X11SHOT-BINARY X11CLIP-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY X11CLIP-BINARY" >&2
    exit 2
fi
X11CLIP=$3
SESSION_XVFB_ARGS="-fakescreenfps 60"
e2e_begin status-line "$1" "$2"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
shots=$SESSION_DIR/shots

# Forty lines of 17 bytes.
text=$SESSION_DIR/lines.txt
for i in $(seq 1 40); do
    printf 'line %02d of forty\n' "$i"
done >"$text"
size=$(wc -c <"$text")

press()
{
    x xdotool key --clearmodifiers "$@" || session_fail "xdotool cannot type"
}

# usage: percent LINES: the share of the file up to the end of line LINES.
percent()
{
    echo $(($1 * 17 * 100 / size))
}

# usage: wait_status REGEX
# Double-clicks the status line at the foot of the window until the text it
# selects matches REGEX (extended, whole): STATUS.
wait_status()
{
    session_step "reading the status line for /$1/"
    local deadline=$((SECONDS + SESSION_WAIT)) copied=$SESSION_DIR/status.txt
    while :; do
        window_geometry "$MAIN_WINDOW" "the main window"
        x xdotool mousemove --window "$MAIN_WINDOW" 60 $((GEOMETRY_HEIGHT - 8)) click --repeat 2 --delay 60 1 ||
            session_fail "xdotool cannot click"
        if x "$X11CLIP" >"$copied" 2>>"$SESSION_DIR/x11clip.log"; then
            STATUS=$(cat "$copied")
            grep -qxE "$1" "$copied" && return 0
        fi
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the status line says \"${STATUS-}\", not /$1/"
        sleep 0.2
    done
}

# usage: settings_item_from_the_end N
# Opens Настройки with the mouse and chooses its N-th item from the end.
settings_item_from_the_end()
{
    local before keys=() i
    before=$(kadrix_windows)
    x xdotool mousemove --window "$MAIN_WINDOW" 80 9 click 1 || session_fail "xdotool cannot click"
    wait_new_window "$before" "the Settings menu"
    for ((i = 0; i < $1; i++)); do keys+=(Up); done
    press "${keys[@]}" Return
    wait_window_gone "$NEW_WINDOW" "the Settings menu"
}

kadrix_start "$KADRIX"
session_step "checking the first run's window"
wait_outer_rect "$MAIN_WINDOW" "168 108 544 140" "the first run"
window_geometry "$MAIN_WINDOW" "the main window"
first_client="$GEOMETRY_WIDTH $GEOMETRY_HEIGHT"
shot "$shots/first-run.png" "$MAIN_WINDOW"
exit_through_menu
grep -qxF 'StatusBar_Visible=False' "$store" ||
    session_fail "a first run stored $(grep '^StatusBar_Visible=' "$store"), not StatusBar_Visible=False"

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "double-clicking the foot of the window without a status line"
window_geometry "$MAIN_WINDOW" "the main window"
[ "$GEOMETRY_WIDTH $GEOMETRY_HEIGHT" = "$first_client" ] ||
    session_fail "the window is $GEOMETRY_WIDTH x $GEOMETRY_HEIGHT inside, not $first_client as at the first run"
x xdotool mousemove --window "$MAIN_WINDOW" 60 $((GEOMETRY_HEIGHT - 8)) click --repeat 2 --delay 60 1 ||
    session_fail "xdotool cannot click"
x "$X11CLIP" >/dev/null 2>&1 && session_fail "something selected text where no status line is: $("$X11CLIP")"
settings_item_from_the_end 2
wait_status '1000 мс( · [^·]+)? · нет файла'
window_geometry "$MAIN_WINDOW" "the main window"
[ "$GEOMETRY_WIDTH $GEOMETRY_HEIGHT" = "$first_client" ] ||
    session_fail "the status line changed the window's size to $GEOMETRY_WIDTH x $GEOMETRY_HEIGHT"
exit_through_menu
grep -qxF 'StatusBar_Visible=True' "$store" ||
    session_fail "stored $(grep '^StatusBar_Visible=' "$store"), not StatusBar_Visible=True"

# A pace slow enough that no tick comes before the space.
sed -i 's/^Timer_Interval=.*/Timer_Interval=600000/' "$store" || session_fail "cannot write $store"
kadrix_start "$KADRIX"
wait_status '600000 мс( · [^·]+)? · нет файла'
open_through_dialog "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"
press space
# usage: on_the_display PACE: what the display makes of a pace of many
# refreshes, a whole number of them or between two.
on_the_display()
{
    printf '(≈ [0-9]+-[0-9]+ кадр(а|ов)?, %s мс в среднем|[0-9]+ кадр(а|ов)?)' "$1"
}

slow="600000 мс · $(on_the_display 600000)"
wait_status "$slow · пауза · 0 %"
settled_caption_shot "$shots/line-0.png"
previous=$shots/line-0.png
for line in 1 2 3; do
    press Right
    wait_status "$slow · строка $line · пауза · $(percent "$line") %"
    next_caption_shot "$previous" "$shots/line-$line.png"
    previous=$shots/line-$line.png
done
press Left
wait_status "$slow · строка 2 · пауза · $(percent 2) %"
settled_caption_shot "$shots/back-to-2.png"
cmp -s "$shots/back-to-2.png" "$shots/line-2.png" || session_fail "Left did not show line 2 again"
shot "$shots/paused.png" "$MAIN_WINDOW"
press plus plus plus
wait_status "599970 мс · $(on_the_display 599970) · строка 2 · пауза · $(percent 2) %"
exit_through_menu

sed -i 's/^Timer_Interval=.*/Timer_Interval=100/' "$store" || session_fail "cannot write $store"
kadrix_start "$KADRIX" "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"
session_step "playing for two seconds at 100 ms"
sleep 2
# Six refreshes a line, or five to seven where the X server's refreshes run
# a little slower or faster than 60 Hz, as they may on a busy machine.
wait_status '100 мс · (6 кадров|≈ (5-6|6-7) кадров, 100 мс в среднем) · строка [0-9]+ · показ · [0-9]+ %'
read -r line share <<<"$(sed -E 's/.*строка ([0-9]+) · показ · ([0-9]+) %$/\1 \2/' <<<"$STATUS")"
[ "$line" -ge 1 ] && [ "$line" -le 40 ] || session_fail "line $line is not a line of the file"
[ "$share" -eq "$(percent "$line")" ] || session_fail "line $line is $(percent "$line") % into the file, not $share %"
exit_through_menu
echo "PASSED"
