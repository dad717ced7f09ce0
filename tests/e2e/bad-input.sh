#!/bin/bash
# End to end: what an unlucky user or a damaged disk hands the real program.
# One table of cases, each a fresh start of Kadrix on the same X server with
# its own settings file: a file of CRs only, a binary file, names holding
# markup and Qt's "[*]" title mark, a recent entry of a megabyte, stored
# window rectangles far beyond any screen or narrower than the window
# manager's frame, a window size beyond any screen asked for on the command
# line, stored values beyond reason and a settings file of random bytes. In every case the window keeps answering
# (its File menu opens), an error box says exactly what it must and fits on
# the screen, and the program ends through File > Exit with status 0.
#
# usage: bad-input.sh KADRIX-BINARY X11SHOT-BINARY X11CLIP-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY X11CLIP-BINARY" >&2
    exit 2
fi
X11CLIP=$3
e2e_begin bad-input "$1" "$2"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf
files=$SESSION_DIR/files
mkdir "$files"
screen_width=1024
screen_height=768

# --- helpers ---------------------------------------------------------------

# usage: write_store LINE...
write_store()
{
    mkdir -p "$(dirname "$store")"
    printf '%s\n' "$@" >"$store"
}

# usage: menu_answers
# The window answers: its File menu opens on a click and closes on Escape. A
# click that the window did not see (the pointer stood on the spot of the
# last program's menu, so no pointer entered it) is given again.
menu_answers()
{
    session_step "$CASE: the File menu opens"
    local before menu= deadline=$((SECONDS + SESSION_WAIT)) attempt
    before=$(kadrix_windows)
    while [ -z "$menu" ]; do
        x xdotool mousemove 0 0 mousemove --window "$MAIN_WINDOW" 26 9 click 1 || session_fail "xdotool cannot click"
        attempt=$((SECONDS + 5))
        while [ -z "$menu" ] && [ "$SECONDS" -lt "$attempt" ]; do
            kadrix_alive
            menu=$(comm -13 <(printf '%s\n' "$before") <(kadrix_windows) | head -n 1)
            sleep 0.05
        done
        [ -n "$menu" ] || [ "$SECONDS" -lt "$deadline" ] || session_fail "the File menu did not open in ${SESSION_WAIT}s"
    done
    x xdotool key --clearmodifiers Escape || session_fail "xdotool cannot type"
    wait_window_gone "$menu" "the File menu"
}

# usage: choose_recent N-FROM-THE-BOTTOM
# Chooses a recent entry of the File menu, 1 being the last one. The error
# box it may bring comes up in ERROR_BOX (see wait_error_box).
choose_recent()
{
    local keys=() i
    for ((i = 0; i < $1; i++)); do keys+=(Up); done
    file_menu_keys "${keys[@]}" Return
}

# usage: wait_error_box
# ERROR_BOX: the box that came up after the last menu command.
wait_error_box()
{
    session_step "$CASE: waiting for the error box"
    wait_new_window "$WINDOWS_BEFORE_ITEM" "the error box"
    ERROR_BOX=$NEW_WINDOW
    shot "$SESSION_DIR/shots/$CASE-error.png" "$ERROR_BOX"
}

# usage: check_error_box TITLE TEXT
# The box bears TITLE and says TEXT, then is closed. Its text is read back
# the way X11 programs hand text to each other: a triple click in it selects
# the text, which becomes the primary selection.
check_error_box()
{
    local title
    title=$(window_title "$ERROR_BOX")
    [ "$title" = "$1" ] || session_fail "the error box is titled \"$title\", expected \"$1\""
    check_fits "$ERROR_BOX" "the error box"
    window_geometry "$ERROR_BOX" "the error box"
    local copied=$SESSION_DIR/$CASE-copied.txt deadline=$((SECONDS + SESSION_WAIT))
    # The text stands right of the icon, above the button.
    x xdotool mousemove --window "$ERROR_BOX" $((GEOMETRY_WIDTH / 2)) 22 click --repeat 3 --delay 80 1 ||
        session_fail "xdotool cannot click"
    until x "$X11CLIP" >"$copied" 2>>"$SESSION_DIR/x11clip.log" && [ -s "$copied" ]; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no text could be selected in the error box"
        sleep 0.2
    done
    [ "$(cat "$copied")" = "$2" ] || session_fail "the error box says \"$(cat "$copied")\", expected \"$2\""
    close_error_box
}

close_error_box()
{
    close_with_return "$ERROR_BOX" "the error box"
}

# usage: check_fits WINDOW WHAT
# The outer rectangle counts: a window manager's frame must fit too.
check_fits()
{
    local left top width height
    outer_rect "$1"
    read -r left top width height <<<"$OUTER_RECT"
    if [ "$left" -lt 0 ] || [ "$top" -lt 0 ] ||
        [ $((left + width)) -gt "$screen_width" ] ||
        [ $((top + height)) -gt "$screen_height" ]; then
        session_fail "$2 is ${width}x$height at $left,$top, frame included, off the ${screen_width}x$screen_height screen"
    fi
}

# usage: wait_playing PATH
wait_playing()
{
    session_step "$CASE: waiting for $1 to play"
    wait_title "$MAIN_WINDOW" "Kadrix: $1"
}

# usage: wait_font_dialog
# Settings > Font... opens its dialog, which Escape closes.
open_font_dialog()
{
    session_step "$CASE: Settings > Font opens its dialog"
    # From the File menu one step right is the Settings menu; its fourth item
    # is Font.
    file_menu_keys Right Down Down Down Return
    wait_new_window "$WINDOWS_BEFORE_ITEM" "the font dialog"
    local dialog=$NEW_WINDOW
    check_fits "$dialog" "the font dialog"
    focus_window "$dialog"
    x xdotool key --clearmodifiers Escape || session_fail "xdotool cannot type"
    wait_window_gone "$dialog" "the font dialog"
}

# --- the cases -------------------------------------------------------------
# Each case has a setup (files and settings before the start) and a run
# (what the user does once the window is up). RECENT is the number of recent
# entries in the File menu at the end, for finding Exit from the bottom; a
# run that ends the program itself sets ENDED. CASE_ARGS are the arguments
# of the start.

setup_crs()
{
    head -c $((16 << 20)) /dev/zero | tr '\0' '\r' >"$files/crs.txt"
}
run_crs()
{
    open_through_dialog "$files/crs.txt"
    wait_playing "$files/crs.txt"
    sleep 2 # a few ticks through the CRs
    RECENT=1
}

setup_binary()
{
    head -c $((1 << 20)) /dev/urandom >"$files/binary.bin"
}
run_binary()
{
    open_through_dialog "$files/binary.bin"
    wait_playing "$files/binary.bin"
    sleep 2
    RECENT=1
}

# Markup and the modified mark in file names: the box shows them literally,
# in its text and in its title (the application title, set by the last good
# open). Both come from recent entries, which can hold any name.
markup_good="$files/a[*]<i>b&lt;.txt"
markup_missing="$files/<b>x</b>[*].txt"
setup_markup()
{
    printf 'ok\n' >"$markup_good"
    write_store '[TMainForm.MRUManager]' "Item_0=\"$markup_missing\"" "Item_1=\"$markup_good\""
}
run_markup()
{
    session_step "$CASE: opening the recent entry $markup_good"
    choose_recent 1
    local deadline=$((SECONDS + SESSION_WAIT))
    while [ "$(window_title "$MAIN_WINDOW")" = "Kadrix: " ]; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$markup_good did not open"
        sleep 0.05
    done
    session_step "$CASE: opening the recent entry $markup_missing"
    choose_recent 2
    wait_error_box
    check_error_box "Kadrix: $markup_good" "Проблема с файлом: $markup_missing."
    RECENT=2
}

long_missing="$files/$(head -c $((1 << 20)) /dev/zero | tr '\0' 'W')/end.txt"
setup_long_recent()
{
    write_store '[TMainForm.MRUManager]' "Item_0=\"$long_missing\""
}
run_long_recent()
{
    session_step "$CASE: opening a recent entry of a megabyte"
    choose_recent 1
    wait_error_box
    check_fits "$ERROR_BOX" "the error box"
    [ "$(window_title "$ERROR_BOX")" = "Kadrix: " ] || session_fail "the error box has the wrong title"
    close_error_box
    RECENT=1
}

huge_rect()
{
    write_store '[TMainForm]' "PixelsPerInch=$PPI" "NormPos=\"$1\""
}
setup_huge_rect() { huge_rect 0,0,2000000000,2000000000; }
setup_whole_range() { huge_rect -2147483648,0,2147483647,100; }
run_huge_rect()
{
    check_fits "$MAIN_WINDOW" "the main window"
    RECENT=0
}
run_whole_range() { run_huge_rect; }

# A width no greater than the window manager's frame: the window must still
# show, one pixel inside its frame, or the user could not close it. (Qt
# keeps a window as high as its menu bar.)
setup_narrow_rect() { huge_rect 10,10,12,300; }
run_narrow_rect()
{
    local width
    width=$(x xwininfo -id "$MAIN_WINDOW" | sed -n 's/^ *Width: *//p') || session_fail "no window $MAIN_WINDOW"
    [ "$width" -eq 1 ] || session_fail "the window is $width pixels wide inside its frame, not 1"
    check_fits "$MAIN_WINDOW" "the main window"
    # Too small for its menu to take a click; the window manager's close
    # (Alt+F4) reaches it.
    session_step "$CASE: closing with Alt+F4"
    focus_window "$MAIN_WINDOW"
    x xdotool key --clearmodifiers alt+F4 || session_fail "xdotool cannot type"
    wait_for_exit
    ENDED=1
}

# Asked for on the command line: held to the screen as a stored one is.
setup_huge_asked()
{
    CASE_ARGS=(-qwindowgeometry 99999x99999+0+0)
}
run_huge_asked() { run_huge_rect; }

setup_absurd_values()
{
    printf 'line\n' >"$files/line.txt"
    write_store '[TMainForm]' \
        'Flags=99999999999999999999' \
        "PixelsPerInch=$PPI" \
        'MinMaxPos="-2147483648,2147483647,-2147483648,2147483647"' \
        'Label_FontCharset=-2147483648' \
        'Label_FontColor=99999999999' \
        'Label_FontHeight=-2147483648' \
        "Label_FontName=$(head -c 65536 /dev/zero | tr '\0' 'F')" \
        'Label_FontPitch=fpFixed' \
        'Label_FontSize=1000000000' \
        "Label_FontStyle=\"[$(head -c 300000 /dev/zero | tr '\0' ',')fsBold]\"" \
        'Timer_Interval=99999999999' \
        'Label_Color=-1' \
        "Wrap1_Checked=$(head -c 65536 /dev/zero | tr '\0' 'T')"
}
run_absurd_values()
{
    open_through_dialog "$files/line.txt"
    wait_playing "$files/line.txt"
    open_font_dialog
    RECENT=1
}

setup_random_store()
{
    mkdir -p "$(dirname "$store")"
    head -c 65536 /dev/urandom >"$store"
}
run_random_store() { RECENT=0; }

# --- the run ---------------------------------------------------------------

# A first run writes the settings file: the pixels per inch of this screen.
rm -rf "${XDG_CONFIG_HOME:?}/Orvanta"
kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
file_menu_keys Up Return
wait_for_exit
PPI=$(sed -n 's/^PixelsPerInch=//p' "$store")
[ -n "$PPI" ] || session_fail "the first run stored no PixelsPerInch"

# BAD_INPUT_CASES="markup crs" runs some of them.
for CASE in ${BAD_INPUT_CASES:-crs binary markup long_recent huge_rect whole_range narrow_rect huge_asked \
    absurd_values random_store}; do
    rm -rf "${XDG_CONFIG_HOME:?}/Orvanta"
    session_step "$CASE: setting up"
    CASE_ARGS=()
    ENDED=
    "setup_$CASE"
    kadrix_start "$KADRIX" "${CASE_ARGS[@]}"
    "run_$CASE"
    if [ -z "$ENDED" ]; then
        menu_answers
        session_step "$CASE: leaving through File > Exit"
        keys=()
        for ((i = 0; i <= RECENT; i++)); do keys+=(Up); done
        file_menu_keys "${keys[@]}" Return
        wait_for_exit
    fi
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
done

echo "PASSED"
