#!/bin/bash
# End to end on Windows, with the file names Windows users have: a file
# named in Cyrillic and one with letters Windows Cyrillic lacks ("é" and
# CJK) open from the command line, from the recent list after a restart and
# dropped from another program; the title and the recent list in the
# registry write their paths with "\"; entries that an earlier Kadrix stored
# with "/" are the same files and are stored again with "\". make
# test-windows runs it with the ANSI code page of an English Windows, which
# has no Cyrillic, and of a Russian one, which has no "é": the names must not
# go through either.
#
# usage: windows-names.sh WINDOWS-BUILD-DIR X11SHOT-BINARY X11DRAG-BINARY
# Needs WINEPREFIX: a private Wine prefix that may be changed at will, as
# make test-windows makes.
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/winesession.sh"
if [ $# -ne 3 ] || [ -z "${WINEPREFIX-}" ]; then
    echo "usage: WINEPREFIX=PRIVATE-PREFIX $0 WINDOWS-BUILD-DIR X11SHOT-BINARY X11DRAG-BINARY" >&2
    exit 2
fi
program=$(realpath "$1")/Kadrix/Kadrix.exe
X11SHOT=$(realpath "$2")
X11DRAG=$(realpath "$3")

wine_session_start windows-names

names=$SESSION_DIR/names
mkdir "$names" || session_fail "cannot make $names"
cyrillic="$names/Привет мир.txt"
latin="$names/Résumé 東京.txt"
plain=$names/plain.txt
printf 'Привет\n' >"$cyrillic"
printf 'Résumé\n' >"$latin"
printf 'plain\n' >"$plain"

session_step "a recent list as an earlier Kadrix stored it, with \"/\""
"$WINE" reg delete 'HKCU\Software\Orvanta\Kadrix' /f >/dev/null 2>&1
for entry in "Item_0=$plain" "Item_1=$cyrillic"; do
    "$WINE" reg add "$RECENT_KEY" /v "${entry%%=*}" /d "Z:${entry#*=}" /f >/dev/null 2>&1 ||
        session_fail "cannot store ${entry%%=*}"
done
expect_recent "Z:$plain" "Z:$cyrillic"

kadrix_start_wine "$program" "$(win_path "$cyrillic")"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$cyrillic")"
close_with_alt_f4
# The file opened was the second entry: one entry still, in its place.
expect_recent "$(win_path "$plain")" "$(win_path "$cyrillic")"

kadrix_start_wine "$program" "$(win_path "$latin")"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$latin")"
close_with_alt_f4
expect_recent "$(win_path "$plain")" "$(win_path "$cyrillic")" "$(win_path "$latin")"

session_step "after a restart, the entries of the recent list"
kadrix_start_wine "$program"
# The newest entry is the last item of the File menu; the one before it, the
# Cyrillic name, moves to the end when it opens.
file_menu_keys Up Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$cyrillic")"
file_menu_keys Up Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$latin")"

drag_files_onto "$MAIN_WINDOW" "$cyrillic"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$cyrillic")"
drag_files_onto "$MAIN_WINDOW" "$latin"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$latin")"
close_with_alt_f4
expect_recent "$(win_path "$plain")" "$(win_path "$cyrillic")" "$(win_path "$latin")"

echo "PASSED"
