#!/bin/bash
# End to end on Windows, as far as Wine shows it: Kadrix.exe's command line
# as Windows users meet it, and the names only its \\?\ form reaches.
# Kadrix.exe is a program of the graphical subsystem: started from a console
# (as cmd starts one, with no standard handles), its --version, --help and
# the mistakes on its command line appear in that console; started with no
# console (as Explorer starts one), in a message box; redirected, in the
# file or pipe. Paths in them are written with "\". Its application manifest
# lets long paths through, as Windows reads it; and a file whose name ends
# in a dot or a blank, in a folder deeper than 260 characters, opens when
# named in the \\?\ form on the command line and again from the recent
# list, which keeps the name as it was given.
#
# usage: windows-command-line.sh WINDOWS-BUILD-DIR X11SHOT-BINARY
# Needs WINEPREFIX: a private Wine prefix that may be changed at will, as
# make test-windows makes.
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/winesession.sh"
wine_e2e_args "$@"
build=$WINDOWS_BUILD
program=$build/Kadrix/Kadrix.exe
WINDOWS_PROBE=$build/tests/e2e/WindowsProbe.exe

wine_session_start windows-command-line

# usage: expect_seen WHAT EXPECTED ACTUAL
expect_seen()
{
    [ "$3" = "$2" ] || session_fail "$1: the user sees \"$(printf '%s' "$3" | tr '\n' '|')\", not \"$(printf '%s' "$2" | tr '\n' '|')\""
}

version="Kadrix $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
no_log_name="Kadrix: --frame-log needs the name of a file to write"
usage='Usage: Kadrix [QT-OPTION...] [--frame-log LOG] [--] [FILE]'$'\n''Try "Kadrix --help" for more.'
bad_log="$SESSION_DIR/no such folder/frames.log"

session_step "the manifest that Windows reads as Kadrix.exe starts"
expect_seen "longPathAware" true "$(windows_probe setting "$(win_path "$program")" longPathAware)"

session_step "started from a console"
expect_seen "--version" "status 0"$'\n'"$version" "$(windows_probe console "$(win_path "$program")" --version)"
seen=$(windows_probe console "$(win_path "$program")" --help)
if [ "$(printf '%s\n' "$seen" | sed -n 2p)" != "Usage: Kadrix [QT-OPTION...] [--frame-log LOG] [--] [FILE]" ] ||
    ! printf '%s' "$seen" | grep -qF 'Файл > Открыть'; then
    session_fail "--help: the console shows \"$(printf '%s' "$seen" | tr '\n' '|')\""
fi
expect_seen "--frame-log" "status 2"$'\n'"$no_log_name"$'\n'"$usage" "$(windows_probe console "$(win_path "$program")" --frame-log)"
seen=$(windows_probe console "$(win_path "$program")" --frame-log "$(win_path "$bad_log")")
case $seen in
"status 2"$'\n'"Kadrix: Cannot write the frame log $(win_path "$bad_log"): "?*) ;;
*) session_fail "a frame log that cannot be written: the console shows \"$(printf '%s' "$seen" | tr '\n' '|')\"" ;;
esac

session_step "started with no console, as Explorer starts it"
# usage: expect_box WHAT TEXT STATUS ARGUMENT...
# A box titled Kadrix that says TEXT (its controls in any order, the icon's
# empty one aside) and, once its OK is pressed, the status.
expect_box()
{
    local what=$1 text=$2 status=$3 seen
    shift 3
    seen=$(windows_probe explorer "$(win_path "$program")" "$@")
    expect_seen "$what" "$(printf '%s\n' "window: Kadrix" "Static: $text" "Button: OK" "status $status" | sort)" \
        "$(printf '%s\n' "$seen" | grep -vx 'Static: ' | sort)"
}
expect_box "--version" "$version" 0 --version
expect_box "--frame-log" "$no_log_name"$'\n'"$usage" 2 --frame-log

session_step "redirected to a pipe and to a file"
expect_seen "--version" "$version" "$(timeout 60 "$WINE" "$program" --version 2>/dev/null | tr -d '\r')"
timeout 60 "$WINE" "$program" --frame-log >"$SESSION_DIR/out.txt" 2>"$SESSION_DIR/err.txt"
status=$?
[ "$status" -eq 2 ] || session_fail "--frame-log alone ended with status $status"
[ ! -s "$SESSION_DIR/out.txt" ] || session_fail "standard output holds $(cat "$SESSION_DIR/out.txt")"
grep -qxF "$no_log_name" <(tr -d '\r' <"$SESSION_DIR/err.txt") ||
    session_fail "standard error holds \"$(tr '\n' '|' <"$SESSION_DIR/err.txt")\""

session_step "names that only the \\\\?\\ form reaches"
# A folder deeper than 260 characters, a file in it whose name ends in a
# dot, and one beside it without the dot that must not be the one opened.
# Each holds one line and no LF, which the caption shows from the first tick
# on.
deep=$SESSION_DIR
while [ ${#deep} -le 280 ]; do
    deep=$deep/$(printf 'folder%.0s' 1 2 3 4 5 6)
done
mkdir -p "$deep" || session_fail "cannot make $deep"
printf 'with the dot' >"$deep/dotted."
printf 'without' >"$deep/dotted"
printf 'blank' >"$SESSION_DIR/blank "
# shellcheck disable=SC1003 # a backslash, not an escaped quote
verbatim='\\?\'
dotted=$verbatim$(win_path "$deep/dotted.")
blank=$verbatim$(win_path "$SESSION_DIR/blank ")
"$WINE" reg delete 'HKCU\Software\Orvanta\Kadrix' /f >/dev/null 2>&1
# The empty caption, to tell a line from.
kadrix_start_wine "$program"
settled_caption_shot "$SESSION_DIR/empty.png"
close_with_alt_f4

kadrix_start_wine "$program" "$blank"
wait_title "$MAIN_WINDOW" "Kadrix: $blank"
close_with_alt_f4
kadrix_start_wine "$program" "$dotted"
wait_title "$MAIN_WINDOW" "Kadrix: $dotted"
next_caption_shot "$SESSION_DIR/empty.png" "$SESSION_DIR/dotted.png"
close_with_alt_f4
expect_recent "$blank" "$dotted"

session_step "the blank one from the recent list, the file without the dot, the dotted one from the list"
kadrix_start_wine "$program"
file_menu_keys Up Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $blank"
close_with_alt_f4
kadrix_start_wine "$program" "$(win_path "$deep/dotted")"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$deep/dotted")"
next_caption_shot "$SESSION_DIR/empty.png" "$SESSION_DIR/plain.png"
close_with_alt_f4
! cmp -s "$SESSION_DIR/dotted.png" "$SESSION_DIR/plain.png" ||
    session_fail "the dotted name showed the line of the file without the dot"
kadrix_start_wine "$program"
file_menu_keys Up Up Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $dotted"
next_caption_shot "$SESSION_DIR/empty.png" "$SESSION_DIR/dotted-again.png"
cmp -s "$SESSION_DIR/dotted.png" "$SESSION_DIR/dotted-again.png" ||
    session_fail "the recent entry showed another file's line"
close_with_alt_f4
expect_recent "$blank" "$(win_path "$deep/dotted")" "$dotted"

echo "PASSED"
