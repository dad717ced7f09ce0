#!/bin/bash
# End to end: what the real program keeps between runs. A first run left
# through File > Exit writes every value to the per-user settings file; a
# recent entry put into that file stands in the File menu of the next run and
# opens its file. A file of a 4000-character path stands in the menu cut in
# its middle, the menu within the screen, and opens whole. A screen resized
# while Kadrix runs has the place stored under its new size.
#
# usage: settings.sh KADRIX-BINARY X11SHOT-BINARY X11RESIZE-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY X11RESIZE-BINARY" >&2
    exit 2
fi
X11RESIZE=$3
e2e_begin settings "$1" "$2"
store=$XDG_CONFIG_HOME/Orvanta/$(basename "$KADRIX").conf

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "leaving the first run through File > Exit"
# With no recent files, Exit is the last item of the menu.
file_menu_keys Up Return
wait_for_exit
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"

session_step "reading $store"
[ -f "$store" ] || session_fail "no settings file at $store"
# The values as the file shows them; names with brackets are escaped in it.
expected=(
    '[TMainForm]'
    'Flags=0'
    'ShowCmd=1'
    'MinMaxPos="-1,-1,-1,-1"'
    'MinMaxPos%281024x768%29="-1,-1,-1,-1"'
    'NormPos="168,108,712,248"'
    'NormPos%281024x768%29="168,108,712,248"'
    'Visible=0'
    'Label_FontCharset=1'
    'Label_FontColor=-2147483640'
    'Label_FontName=MS Sans Serif'
    'Label_FontPitch=fpDefault'
    'Label_FontSize=12'
    'Label_FontStyle=[fsBold]'
    'Timer_Interval=1000'
    'Label_Color=-2147483643'
    'Wrap1_Checked=True'
    'StatusBar_Visible=False'
)
for line in "${expected[@]}"; do
    grep -qxF -- "$line" "$store" || session_fail "the settings file lacks the line $line"
done
grep -qxE 'PixelsPerInch=[0-9]+' "$store" || session_fail "the settings file lacks PixelsPerInch"
grep -qxE 'Label_FontHeight=-[0-9]+' "$store" || session_fail "the settings file lacks Label_FontHeight"
[ "$(grep -c '=' "$store")" -eq 19 ] || session_fail "the settings file holds $(grep -c '=' "$store") values, not 19"
! grep -q 'MRUManager' "$store" || session_fail "a recent list was stored though no file was opened"

text=$SESSION_DIR/recent.txt
printf 'from the recent list\n' >"$text"
printf '\n[TMainForm.MRUManager]\nItem_0=%s\n' "$text" >>"$store"

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "choosing the recent entry, the last item of the File menu"
file_menu_keys Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $text"
shot "$SESSION_DIR/shots/recent.png" "$MAIN_WINDOW"

session_step "leaving through File > Exit, now above the recent entry"
file_menu_keys Up Up Return
wait_for_exit
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
grep -qxF "Item_0=$text" "$store" || session_fail "the recent entry was not kept"

session_step "opening a file of a 4000-character path from the command line"
# Folders of 200 characters, near the longest path Linux takes.
long=$SESSION_DIR
while [ ${#long} -lt 3800 ]; do
    long=$long/$(printf '%0200d' 0 | tr 0 d)
done
mkdir -p "$long" || session_fail "cannot make the long folder"
long=$long/end.txt
printf 'far away\n' >"$long"
kadrix_start "$KADRIX" "$long"
wait_title "$MAIN_WINDOW" "Kadrix: $long"
# Exit stands above the two recent entries.
file_menu_keys Up Up Up Return
wait_for_exit

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "the File menu with the long entry opens under its title, within the screen"
window_geometry "$MAIN_WINDOW" "the main window"
window_left=$GEOMETRY_X
file_menu_keys Up
window_geometry "$NEW_WINDOW" "the File menu"
# A menu too wide for the screen is pushed to its left edge.
if [ "$GEOMETRY_X" -lt "$window_left" ] || [ $((GEOMETRY_X + GEOMETRY_WIDTH)) -gt "${SESSION_SCREEN%x*}" ]; then
    session_fail "the File menu stands at $GEOMETRY_X, $GEOMETRY_WIDTH pixels wide"
fi
shot "$SESSION_DIR/shots/long-entry.png"
session_step "choosing the long entry, the last item"
x xdotool key --clearmodifiers Return || session_fail "xdotool cannot type"
wait_title "$MAIN_WINDOW" "Kadrix: $long"
file_menu_keys Up Up Up Return
wait_for_exit
grep -qxF "Item_1=$long" "$store" || session_fail "the long entry was not kept whole"

# A long path of many folders, as a user's archive has: the File menu is no
# wider than half the screen, and whole folders give way to the "…" (the Qt
# test of the window reads the caption itself).
session_step "opening a file of many folders"
deep="$SESSION_DIR/Документы/natural language tests/archive of the old texts/1998-2004 letters"
deep="$deep/to be read again some day/the long winter evenings/and then some more/final"
mkdir -p "$deep" || session_fail "cannot make the folders"
deep=$deep/poem.txt
printf 'poem\n' >"$deep"
kadrix_start "$KADRIX" "$deep"
wait_title "$MAIN_WINDOW" "Kadrix: $deep"
file_menu_keys Up Up Up Up Return
wait_for_exit
kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "the File menu with the two long entries: half the screen at most"
file_menu_keys Up
window_geometry "$NEW_WINDOW" "the File menu"
screen_width=${SESSION_SCREEN%x*}
[ "$GEOMETRY_WIDTH" -le $((screen_width / 2)) ] ||
    session_fail "the File menu is $GEOMETRY_WIDTH pixels wide on a screen of $screen_width"
shot "$SESSION_DIR/shots/many-folders.png"
x xdotool key --clearmodifiers Up Up Up Return || session_fail "xdotool cannot type"
wait_for_exit
grep -qxF "Item_2=$deep" "$store" || session_fail "the entry of many folders was not kept whole"

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "the screen resized to 800x600 while Kadrix runs"
"$X11RESIZE" 800 600 || session_fail "the screen cannot be resized"
[ "$(x xdotool getdisplaygeometry)" = "800 600" ] || session_fail "the screen is $(x xdotool getdisplaygeometry)"
# Exit stands above the three recent entries.
file_menu_keys Up Up Up Up Return
wait_for_exit
grep -q '^NormPos%28800x600%29=' "$store" || session_fail "no place stored for 800x600: $(grep NormPos "$store")"

echo "PASSED"
