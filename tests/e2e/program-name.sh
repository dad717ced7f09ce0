#!/bin/bash
# End to end: the settings file is named after the program file. Started
# through a link of another name (as /usr/bin/kadrix), the program keeps the
# settings of the file linked to; a renamed copy keeps its own. Either way
# the window's class (WM_CLASS) is the desktop entry's StartupWMClass.
#
# usage: program-name.sh KADRIX-BINARY X11SHOT-BINARY
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
e2e_begin program-name "$@"
name=$(basename "$KADRIX")
settings=$XDG_CONFIG_HOME/Orvanta

# A pace the first run of a new settings file would not choose.
mkdir -p "$settings"
printf '[TMainForm]\nTimer_Interval=770\n' >"$settings/$name.conf"
ln -s "$(realpath "$KADRIX")" "$SESSION_DIR/kadrix"
cp "$KADRIX" "$SESSION_DIR/${name}2"

# The class desktops match the window to the desktop entry by.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../data/org.orvanta.kadrix.desktop")
[ "$wm_class" = Kadrix ] || session_fail "the desktop entry's StartupWMClass is \"$wm_class\""

# usage: run_and_exit PROGRAM
# Whatever the name it is started by, the window's class is the desktop
# entry's.
run_and_exit()
{
    kadrix_start "$1"
    wait_title "$MAIN_WINDOW" "Kadrix: "
    local class
    class=$(x xprop -id "$MAIN_WINDOW" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
    [ "$class" = "$wm_class" ] || session_fail "$(basename "$1")'s window is of the class \"$class\", not \"$wm_class\""
    exit_through_menu
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "$1 exited with status $KADRIX_STATUS"
}

# usage: pace_in FILE -> the stored pace, empty when there is none
pace_in()
{
    sed -n 's/^Timer_Interval=//p' "$1" 2>/dev/null
}

run_and_exit "$KADRIX"
run_and_exit "$SESSION_DIR/kadrix"
session_step "the link read and wrote $name.conf"
[ "$(pace_in "$settings/$name.conf")" = 770 ] ||
    session_fail "$name.conf holds the pace \"$(pace_in "$settings/$name.conf")\", not the stored 770"
[ ! -e "$settings/kadrix.conf" ] || session_fail "the link made a settings file of its own, kadrix.conf"

run_and_exit "$SESSION_DIR/${name}2"
session_step "the copy keeps ${name}2.conf"
[ "$(pace_in "$settings/${name}2.conf")" = 1000 ] ||
    session_fail "${name}2.conf holds the pace \"$(pace_in "$settings/${name}2.conf")\", not the first-run 1000"
[ "$(pace_in "$settings/$name.conf")" = 770 ] || session_fail "the copy changed $name.conf"

others=$(cd "$settings" && find . -type f ! -name "$name.conf" ! -name "${name}2.conf")
[ -z "$others" ] || session_fail "other settings files: $others"
echo PASSED
