#!/bin/bash
# End to end on Windows at 144 pixels per inch (150 %), as far as Wine shows
# it: Wine's LogPixels in the registry, which Qt scales its windows by as it
# does Windows'. The first window stands at the designed rectangle in the
# screen's own pixels (252,162, 816 by 210), and the close stores what a
# Windows program stores: PixelsPerInch 144, a 12-point font 24 pixels high,
# the normal rectangle in the screen's pixels. A place stored so is where the
# next start stands, to the pixel in the registry; one stored at 96 pixels
# per inch, as the earlier Kadrix stored it here, is not used.
#
# usage: windows-hidpi.sh WINDOWS-BUILD-DIR X11SHOT-BINARY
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
key=HKCU\\Software\\Orvanta\\Kadrix\\TMainForm
desktop='HKCU\Control Panel\Desktop'

# The screen of 1024 by 768 at 96 pixels per inch, now at 144: the designed
# window, 1.5 times as large, fits on it as before.
SESSION_SCREEN=1536x1152
wine_session_start windows-hidpi

session_step "a screen of 144 pixels per inch"
"$WINE" reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 || session_fail "reg add failed"
# Later runs in the prefix have Wine's 96 again.
# shellcheck disable=SC2016 # expanded as the session ends
SESSION_UNDO='"$WINE" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1; "$WINESERVER" -k 2>/dev/null'
# Wine reads it as its server starts.
"$WINESERVER" -k 2>/dev/null
"$WINESERVER" -w 2>/dev/null
"$WINE" reg delete 'HKCU\Software\Orvanta\Kadrix' /f >/dev/null 2>&1

# At 144 pixels per inch Windows' title bar is 33 pixels high, the window
# manager's 20 (openbox's): the top and the height are off by as many.
title_slack="4 16 4 16"

# usage: expect_stored NAME=VALUE...
expect_stored()
{
    local pair value
    for pair in "$@"; do
        value=$(registry_value "$key" "${pair%%=*}")
        [ "$value" = "${pair#*=}" ] || session_fail "${pair%%=*} holds \"$value\", not \"${pair#*=}\""
    done
}

designed="252,162,1068,372"
kadrix_start_wine "$program"
session_step "the first window at the designed place and size in the screen's pixels"
settled_outer_rect "$MAIN_WINDOW"
wait_near_rect "$MAIN_WINDOW" "252 162 816 210" "the first window" "$title_slack"
close_with_alt_f4
expect_stored PixelsPerInch=144 Label_FontHeight=-24 Label_FontSize=12 NormPos=$designed \
    "NormPos(1536x1152)=$designed"

session_step "a place stored in the screen's pixels at its pixels per inch"
"$WINE" reg add "$key" /v NormPos /t REG_SZ /d 301,225,1117,435 /f >/dev/null 2>&1 || session_fail "reg add failed"
"$WINE" reg delete "$key" /v "NormPos(1536x1152)" /f >/dev/null 2>&1
kadrix_start_wine "$program"
settled_outer_rect "$MAIN_WINDOW"
wait_near_rect "$MAIN_WINDOW" "301 225 816 210" "the stored place" "$title_slack"
close_with_alt_f4
# An odd pixel that Qt's logical ones cannot say is stored as it was.
expect_stored PixelsPerInch=144 NormPos=301,225,1117,435 "NormPos(1536x1152)=301,225,1117,435"

session_step "a place and a font stored at 96 pixels per inch"
for value in PixelsPerInch=96 NormPos=200,150,744,290 Label_FontHeight=-16 Label_FontSize=12; do
    "$WINE" reg add "$key" /v "${value%%=*}" /t REG_SZ /d "${value#*=}" /f >/dev/null 2>&1 ||
        session_fail "reg add failed"
done
"$WINE" reg delete "$key" /v "NormPos(1536x1152)" /f >/dev/null 2>&1
kadrix_start_wine "$program"
settled_outer_rect "$MAIN_WINDOW"
wait_near_rect "$MAIN_WINDOW" "252 162 816 210" "the window with a place of 96 pixels per inch" "$title_slack"
close_with_alt_f4
expect_stored PixelsPerInch=144 Label_FontHeight=-24 Label_FontSize=12 NormPos=$designed

echo "PASSED"
