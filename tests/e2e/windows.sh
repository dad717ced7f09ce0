#!/bin/bash
# End to end on Windows, as far as Wine shows it: the folder that make
# windows lays out runs on its own under Wine on a private X server with a
# window manager. A file named on the command line plays and loops; Alt+F4
# writes the settings into the registry; a window closed maximised by the
# window manager, or minimised from there, keeps its normal rectangle; a
# second start brings the stored place back and reopens the recent entry
# from the File menu; "Письмо !"
# hands its request to the browser registered for HTML documents; the
# portable zip holds the folder's files, which run where it is unpacked; the
# installer installs silently, the installed program starts, Explorer's
# "Open with" has it for text files and opens a file named in Cyrillic with
# it, and the uninstaller removes every file and that registration and
# leaves the settings. Played at 40 ms with a frame log, the lines come at
# the pace: Wine's desktop compositor counts no refreshes, and the timer
# leads.
#
# usage: windows.sh WINDOWS-BUILD-DIR X11SHOT-BINARY
# Needs WINEPREFIX: a private Wine prefix that may be changed at will, as
# make test-windows makes.
set -u

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/../../scripts/x11session.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/winesession.sh"
wine_e2e_args "$@"
build=$WINDOWS_BUILD
folder=$build/Kadrix
installer=$(find "$build" -maxdepth 1 -name 'Kadrix-*-win64.exe' | head -n 1)
portable=$(find "$build" -maxdepth 1 -name 'Kadrix-*-win64-portable.zip' | head -n 1)

wine_session_start windows

key=HKCU\\Software\\Orvanta\\Kadrix\\TMainForm

# Two lines and no LF at the end: the caption shows them in turn, with no
# empty frame, and the third line shown is the first again. One in UTF-8,
# one in Windows Cyrillic.
play=$SESSION_DIR/play.txt
printf 'Первая строка\n\xc2\xf2\xee\xf0\xe0\xff \xf1\xf2\xf0\xee\xea\xe0' >"$play"

kadrix_start_wine "$folder/Kadrix.exe" "$(win_path "$play")"
session_step "the first window at the designed place and size, frame included"
settled_outer_rect "$MAIN_WINDOW"
wait_near_rect "$MAIN_WINDOW" "168 108 544 140" "the first window"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$play")"

session_step "watching the file play and loop"
shots=$SESSION_DIR/shots
settled_caption_shot "$shots/0.png"
next_caption_shot "$shots/0.png" "$shots/1.png"
next_caption_shot "$shots/1.png" "$shots/2.png"
next_caption_shot "$shots/2.png" "$shots/3.png"
# 0 may be the empty caption before the first tick; 1, 2 and 3 are lines.
cmp -s "$shots/1.png" "$shots/3.png" || session_fail "the third line shown is not the first again (shots 1 and 3)"
close_with_alt_f4

session_step "reading the registry"
declare -A expected=(
    [Flags]=0 [ShowCmd]=1 [PixelsPerInch]=96 [NormPos]=168,108,712,248 [Visible]=0
    [Label_FontCharset]=1 [Label_FontColor]=-2147483640 [Label_FontName]="MS Sans Serif"
    [Label_FontPitch]=fpDefault [Label_FontSize]=12 [Label_FontStyle]="[fsBold]"
    [Timer_Interval]=1000 [Label_Color]=-2147483643 [Wrap1_Checked]=True [StatusBar_Visible]=False
)
for name in "${!expected[@]}"; do
    value=$(registry_value "$key" "$name")
    [ "$value" = "${expected[$name]}" ] || session_fail "$name holds \"$value\", not \"${expected[$name]}\""
done
value=$(registry_value "$key" "NormPos(1024x768)")
[ "$value" = 168,108,712,248 ] || session_fail "NormPos(1024x768) holds \"$value\""
expect_recent "$(win_path "$play")"

# Maximised by the window manager, as its maximise button does it, and
# closed so or minimised from there: Windows' Qt tells the move and the size
# of the maximise before the state, and the normal rectangle stays.
for how in maximised minimised-from-maximised; do
    kadrix_start_wine "$folder/Kadrix.exe"
    settled_outer_rect "$MAIN_WINDOW"
    session_step "maximising through the window manager ($how)"
    x wmctrl -i -r "$MAIN_WINDOW" -b add,maximized_vert,maximized_horz || session_fail "wmctrl cannot maximise"
    wait_near_rect "$MAIN_WINDOW" "0 0 1024 768" "maximised"
    if [ "$how" = maximised ]; then
        show_cmd=3
        close_with_alt_f4
    else
        show_cmd=2
        session_step "minimising the maximised window, then closing it through the window manager"
        x xdotool windowminimize "$MAIN_WINDOW" || session_fail "xdotool cannot minimise"
        deadline=$((SECONDS + SESSION_WAIT))
        until x xprop -id "$MAIN_WINDOW" WM_STATE 2>/dev/null | grep -qw Iconic; do
            [ "$SECONDS" -lt "$deadline" ] || session_fail "the window was not minimised"
            sleep 0.1
        done
        x wmctrl -i -c "$MAIN_WINDOW" || session_fail "wmctrl cannot close"
        wait_for_exit
    fi
    for name in NormPos "NormPos(1024x768)" ShowCmd; do
        value=$(registry_value "$key" "$name")
        want=168,108,712,248
        [ "$name" = ShowCmd ] && want=$show_cmd
        [ "$value" = "$want" ] || session_fail "closed $how: $name holds \"$value\", not \"$want\""
    done
done

session_step "a stored place and values of other types, then a second start"
"$WINE" reg add "$key" /v NormPos /t REG_SZ /d 200,150,744,290 /f >/dev/null 2>&1 ||
    session_fail "reg add failed"
# As a user's hex editor or another program may leave them: a name as
# UTF-16 bytes, which is no text, and a number as an expandable string.
"$WINE" reg add "$key" /v Label_FontName /t REG_BINARY /d 44006a0056000000 /f >/dev/null 2>&1 ||
    session_fail "reg add failed"
"$WINE" reg add "$key" /v Timer_Interval /t REG_EXPAND_SZ /d 1000 /f >/dev/null 2>&1 ||
    session_fail "reg add failed"
"$WINE" reg delete "$key" /v "NormPos(1024x768)" /f >/dev/null 2>&1
kadrix_start_wine "$folder/Kadrix.exe"
wait_near_rect "$MAIN_WINDOW" "200 150 544 140" "the second start"
session_step "choosing the recent entry, the last item of the File menu"
file_menu_keys Up Return
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$play")"

session_step "the mail link, with a fake browser registered for HTML documents"
browser_dir=$SESSION_DIR/browser
# Registered straight in HKEY_CLASSES_ROOT, as weblink_tests do: Wine keeps
# it for the whole machine, and the prefix is thrown away afterwards.
mkdir -p "$browser_dir"
cp "$build/tests/maillink/FakeBrowser.exe" "$browser_dir/" || session_fail "no FakeBrowser.exe"
for ext in .htm .html; do
    "$WINE" reg add "HKCR\\$ext" /ve /d KadrixTestPage /f >/dev/null 2>&1
done
"$WINE" reg add 'HKCR\KadrixTestPage\shell\open\command' /ve \
    /d "\"$(win_path "$browser_dir/FakeBrowser.exe")\" -page \"%1\"" /f >/dev/null 2>&1 ||
    session_fail "cannot register the fake browser"
before=$(kadrix_windows)
# The "?" menu is two to the right of the File menu; its first item is About.
file_menu_keys Right Right Return
# The box's window, found by its title: Wine may make a new window's X
# window more than once, and name it after the program at first.
about_window()
{
    local id
    for id in $(comm -13 <(printf '%s\n' "$before") <(kadrix_windows)); do
        [ "$(window_title "$id")" = "О программе" ] && echo "$id" && return 0
    done
    return 1
}
deadline=$((SECONDS + SESSION_WAIT))
until about=$(about_window); do
    kadrix_alive
    [ "$SECONDS" -lt "$deadline" ] || session_fail "no About box within ${SESSION_WAIT}s"
    sleep 0.05
done
focus_window "$about"
x xdotool key --clearmodifiers Tab Return || session_fail "xdotool cannot type"
deadline=$((SECONDS + SESSION_WAIT))
until [ -n "$(find "$browser_dir/records" -type f ! -name '*.tmp' 2>/dev/null)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the browser was not started"
    sleep 0.1
done
record=$(find "$browser_dir/records" -type f ! -name '*.tmp' | head -n 1)
# SW_SHOWMAXIMIZED, the fixed argument, the request.
printf '3\n-page\nmailto:kadrix@orvanta.example?subject=Kadrix\n' | cmp -s - "$record" ||
    session_fail "the browser got: $(tr '\n' '|' <"$record")"
# As the browser starts, Wine may take the box's X window down and map it
# again, on a busy machine for a good moment: the box stayed open if it is
# there again within seconds.
deadline=$((SECONDS + 5))
until about_window >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the About box closed"
    sleep 0.1
done
# Tab goes round the two buttons, back to "OK". Wine keeps the box's X
# window after it closed, so Kadrix ending at Alt+F4 below shows it went:
# while the box is open, the main window cannot close. The box keeps the
# keyboard; handing it over again through X makes Wine lose it.
sleep 1
x xdotool key --clearmodifiers Tab Return || session_fail "xdotool cannot type"
sleep 1
close_with_alt_f4
session_step "every value written back as REG_SZ"
types=$("$WINE" reg query "$key" | tr -d '\r' | awk 'NF >= 2 && $2 != "REG_SZ" { print $1 "=" $2 }')
[ -z "$types" ] || session_fail "values of other types after the close: $(printf '%s' "$types" | tr '\n' ' ')"
for name in Label_FontName Timer_Interval; do
    value=$(registry_value "$key" "$name")
    [ "$value" = "${expected[$name]}" ] || session_fail "$name holds \"$value\", not \"${expected[$name]}\""
done

session_step "the portable zip: the folder's files, which run where they are unpacked"
[ -n "$portable" ] || session_fail "no portable zip in $build"
unpacked=$SESSION_DIR/portable
if ! mkdir "$unpacked" || ! (cd "$unpacked" && cmake -E tar xf "$portable"); then
    session_fail "cannot unpack $portable"
fi
unpacked=$unpacked/$(basename "$portable" .zip)
[ "$(cd "$unpacked" && find . -type f | sort)" = "$(cd "$folder" && find . -type f | sort)" ] ||
    session_fail "the zip holds other files than $folder"
kadrix_start_wine "$unpacked/Kadrix.exe" "$(win_path "$play")"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$play")"
close_with_alt_f4

if [ -z "$installer" ]; then
    session_fail "no installer in $build"
fi
session_step "the installer's licence page: the program's licence"
WINDOWS_PROBE=$build/tests/e2e/WindowsProbe.exe
"$WINE" "$installer" >>"$SESSION_DIR/installer.log" 2>&1 &
installer_pid=$!
wait_window_text "Kadrix Setup" "Button: &Next >"
press_button "Kadrix Setup" "&Next >"
wait_window_text "Kadrix Setup" "Static: License Agreement"
licence=$(windows_probe texts "Kadrix Setup" | tr '\r' '\n' | sed -n '/^RichEdit20W: /,$p')
for line in "GNU GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007" "END OF TERMS AND CONDITIONS"; do
    printf '%s\n' "$licence" | grep -qF -- "$line" ||
        session_fail "the licence page does not say \"$line\": $(printf '%s' "$licence" | head -n 3 | tr '\n' '|')"
done
press_button "Kadrix Setup" "Cancel"
wait_window_text "Kadrix Setup" "Button: &Yes"
press_button "Kadrix Setup" "&Yes"
deadline=$((SECONDS + SESSION_WAIT))
while kill -0 "$installer_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "the installer did not end on Cancel"
    sleep 0.2
done
wait "$installer_pid"

# The user's own choice for text files, which the installer must not touch.
text_files_before=$(registry_export 'HKCR\.txt')
session_step "installing silently with $(basename "$installer")"
program_files=$WINEPREFIX/drive_c/Program\ Files/Kadrix
timeout 120 "$WINE" "$installer" /S >>"$SESSION_DIR/installer.log" 2>&1 || session_fail "the installer failed"
[ -f "$program_files/Kadrix.exe" ] || session_fail "no Kadrix.exe in Program Files"
find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Kadrix.lnk' | grep -q . || session_fail "no Start menu shortcut"
# Where an administrator's installer writes, as under Wine; a user's writes
# the same into HKCU.
root=
for hive in HKLM HKCU; do
    "$WINE" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kadrix Setup" >/dev/null 2>&1 && root=$hive && break
done
[ -n "$root" ] || session_fail "no entry in Apps & features"
session_step "the entry in Apps & features"
uninstall_key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kadrix Setup"
# usage: dword_value KEY NAME
# A REG_DWORD's number in decimal, or "<TYPE>" for a value of another type.
dword_value()
{
    local type value
    read -r type value < <("$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { print $2, $3 }')
    if [ "$type" = REG_DWORD ]; then
        echo $((value))
    else
        echo "<$type>"
    fi
}
for name in NoModify NoRepair; do
    [ "$(dword_value "$uninstall_key" "$name")" = 1 ] ||
        session_fail "$name holds $("$WINE" reg query "$uninstall_key" /v "$name" 2>&1 | tr -d '\r' | grep "$name")"
done
size=$(dword_value "$uninstall_key" EstimatedSize)
installed=$(find "$program_files" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
if [ "$size" = "<REG_DWORD>" ] || [ "$size" -lt $((installed - 1)) ] || [ "$size" -gt $((installed + 1)) ]; then
    session_fail "EstimatedSize holds \"$size\", not the $installed KiB installed"
fi
"$WINE" reg query "$root\\Software\\Orvanta\\Kadrix Setup" >/dev/null 2>&1 || session_fail "no key of the installer's own"

kadrix_start_wine "$program_files/Kadrix.exe"
wait_near_rect "$MAIN_WINDOW" "200 150 544 140" "the installed program"
close_with_alt_f4

session_step "Explorer's \"Open with\": Kadrix for text files, not their default program"
open_with='HKCR\Applications\Kadrix.exe'
command=$(registry_default "$open_with\shell\open\command")
[ "$command" = '"C:\Program Files\Kadrix\Kadrix.exe" "%1"' ] || session_fail "its open command is \"$command\""
[ "$(registry_values "$open_with\SupportedTypes")" = ".txt=" ] ||
    session_fail "its types are \"$(registry_values "$open_with\SupportedTypes" | tr '\n' '|')\""
[ "$(registry_value "$open_with" FriendlyAppName)" = Kadrix ] || session_fail "it is not named Kadrix"
[ "$(registry_export 'HKCR\.txt')" = "$text_files_before" ] || session_fail "the installer changed .txt"

session_step "opening a file named in Cyrillic with it, as Explorer does"
greeting="$SESSION_DIR/Привет мир.txt"
printf 'Привет\n' >"$greeting"
timeout 60 "$WINE" "$build/tests/e2e/ShellOpen.exe" 'Applications\Kadrix.exe' "$(win_path "$greeting")" \
    >>"$SESSION_DIR/kadrix.log" 2>&1 || session_fail "the shell did not run the open command (status $?)"
# The shell started the program: its window tells which process it is.
deadline=$((SECONDS + SESSION_WAIT * 2))
until MAIN_WINDOW=$(x xdotool search --onlyvisible --name '^Kadrix: ' 2>/dev/null | head -n 1) && [ -n "$MAIN_WINDOW" ]; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "no window of Kadrix"
    sleep 0.1
done
KADRIX_PID=$(x xdotool getwindowpid "$MAIN_WINDOW") || session_fail "no process for window $MAIN_WINDOW"
wait_title "$MAIN_WINDOW" "Kadrix: $(win_path "$greeting")"
focus_window "$MAIN_WINDOW"
x xdotool key --clearmodifiers alt+F4 || session_fail "xdotool cannot type"
deadline=$((SECONDS + SESSION_WAIT))
while kill -0 "$KADRIX_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || session_fail "Kadrix still runs after Alt+F4"
    sleep 0.1
done
KADRIX_PID=

session_step "uninstalling silently"
# The uninstaller copies itself away and runs from there, so the files go a
# moment after it returns.
timeout 120 "$WINE" "$program_files/Uninstall.exe" /S >>"$SESSION_DIR/installer.log" 2>&1
deadline=$((SECONDS + SESSION_WAIT))
while [ -e "$program_files" ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
        session_fail "left behind: $(cd "$program_files" && find . -type f | tr '\n' ' ')"
    sleep 0.2
done
! find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Kadrix.lnk' | grep -q . || session_fail "the shortcut stayed"
[ "$(registry_value "$key" Timer_Interval)" = 1000 ] || session_fail "the uninstaller removed the settings"
expect_recent "$(win_path "$play")" "$(win_path "$greeting")"
! "$WINE" reg query "$open_with" >/dev/null 2>&1 || session_fail "the uninstaller left $open_with"
! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || session_fail "the uninstaller left $uninstall_key"
# Its own key, and the company's above it when nothing is left in it: in
# HKLM, where the user's settings are not.
left=$root\\Software\\Orvanta
[ "$root" = HKLM ] || left="$left\\Kadrix Setup"
! "$WINE" reg query "$left" >/dev/null 2>&1 ||
    session_fail "the uninstaller left $("$WINE" reg query "$left" /s 2>&1 | tr -d '\r' | tr '\n' '|')"
[ "$(registry_export 'HKCR\.txt')" = "$text_files_before" ] || session_fail "the uninstaller changed .txt"

session_step "playing at 40 ms with a frame log"
"$WINE" reg add "$key" /v Timer_Interval /t REG_SZ /d 40 /f >/dev/null 2>&1 || session_fail "reg add failed"
lines=$SESSION_DIR/lines.txt
seq 1 1000 | sed 's/^/Строка /' >"$lines"
frame_log=$SESSION_DIR/frames.log
kadrix_start_wine "$folder/Kadrix.exe" --frame-log "$(win_path "$frame_log")" "$(win_path "$lines")"
# Six seconds of lines, then the totals that closing writes.
deadline=$((SECONDS + SESSION_WAIT * 2))
until [ "$(grep -c '^[0-9]' "$frame_log" 2>/dev/null)" -ge 150 ]; do
    kadrix_alive
    [ "$SECONDS" -lt "$deadline" ] || session_fail "$(grep -c '^[0-9]' "$frame_log" 2>/dev/null) lines logged"
    sleep 0.2
done
close_with_alt_f4
session_step "reading the frame log"
# Written as a text file of Windows', with CR LF.
tr -d '\r' <"$frame_log" >"$frame_log.txt"
frame_log=$frame_log.txt
# Wine's desktop compositor says composition is off (and its other calls are
# stubs: DwmFlush returns at once, the refresh count stays 0).
clock="# clock: Windows DWM, which tells of no refreshes (desktop composition is off): the timer leads"
grep -qxF "$clock" "$frame_log" || session_fail "the log's clock: $(grep '^# clock' "$frame_log")"
grep -q '^# [0-9]* lines, 0 missed their refresh, 0 early, 0 late, 0 never shown$' "$frame_log" ||
    session_fail "the log's totals: $(tail -n 1 "$frame_log")"
# From the second second on, lines at the pace (within a tenth, on average)
# and not in bursts: a line drawn within 5 ms of the one before is one whose
# tick came most of a pace late on a busy machine, followed by the next on
# its own time, and is allowed once in fifty.
verdict=$(awk -F '\t' '
    /^[0-9]/ {
        if ($2 != "-" || $3 != "-") { print "line " $1 " is timed for a refresh: " $0; bad = 1; exit }
        if (!seen++) first = $7
        if ($7 < first + 1000) next
        if (n && $7 - last < 5 && closes++ < 5) close_ = close_ " " $7 - last " ms at " $7
        if (!n) from = $7
        last = $7
        n++
    }
    END {
        if (bad) exit 1
        pace = (last - from) / (n - 1)
        text = n " lines, " pace " ms apart on average, " closes + 0 " within 5 ms of the one before" close_
        print text
        exit !(n >= 100 && pace >= 36 && pace <= 44 && closes * 50 <= n)
    }' "$frame_log") || session_fail "$verdict"
echo "  $verdict"

echo "PASSED"
