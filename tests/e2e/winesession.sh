# shellcheck shell=bash
# The real Kadrix.exe under Wine on a private X server, for the Windows
# end-to-end tests: x11session.sh, and what Wine changes of it. Sourced (by
# bash) after x11session.sh; needs WINEPREFIX, a private Wine prefix that
# may be changed at will, as make test-windows makes.

# shellcheck source-path=SCRIPTDIR/../../scripts
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine.sh"

# usage: wine_e2e_args "$@"
# The two arguments every Windows end-to-end test takes, the Windows build
# folder and the screenshot tool: WINDOWS_BUILD and X11SHOT, full paths.
wine_e2e_args()
{
    if [ $# -ne 2 ] || [ -z "${WINEPREFIX-}" ]; then
        echo "usage: WINEPREFIX=PRIVATE-PREFIX $0 WINDOWS-BUILD-DIR X11SHOT-BINARY" >&2
        exit 2
    fi
    WINDOWS_BUILD=$(realpath "$1")
    X11SHOT=$(realpath "$2")
}

# usage: wine_session_start NAME
# A fresh session, as x11session.sh's session_start, with Wine's server on it.
wine_session_start()
{
    # The folder must run with what it holds: no DLL from elsewhere.
    unset WINEPATH
    # Wine's server started without this session's display; a new one takes it.
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w 2>/dev/null
    session_traps
    session_start "$1"
    echo "Working in $SESSION_DIR on display $DISPLAY, Wine prefix $WINEPREFIX, locale ${LC_ALL:-${LANG:-none}}"
}

# usage: win_path UNIX-PATH
# The path as Windows programs under Wine name it, and as Kadrix shows and
# stores it: on drive Z:, with "\".
win_path()
{
    # shellcheck disable=SC1003 # a backslash, not an escaped quote
    printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"
}

# usage: kadrix_start_wine PROGRAM.exe [ARGUMENT...]
kadrix_start_wine()
{
    session_step "starting $(basename "$1") under Wine"
    [ -f "$1" ] || session_fail "there is no $1"
    (cd "$SESSION_DIR" && exec "$WINE" "$@") >>"$SESSION_DIR/kadrix.log" 2>&1 &
    KADRIX_PID=$!
    # A Wine program takes seconds to start.
    wait_main_window $((SESSION_WAIT * 2))
}

# Wine's own windows (the desktop, the systray) carry the same pid, so the
# program's windows are those whose title Kadrix sets.
kadrix_windows()
{
    local id
    for id in $(x xdotool search --all --onlyvisible --pid "$KADRIX_PID" 2>/dev/null); do
        [ -n "$(window_title "$id")" ] && echo "$id"
    done | sort
}

# usage: registry_value KEY NAME
# The data of a REG_SZ value, or "<TYPE>" for a value of another type.
registry_value()
{
    "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { if ($2 == "REG_SZ") { sub(/^ *[^ ]+ +REG_SZ    /, ""); print } else print "<" $2 ">" }'
}

# usage: registry_export KEY
# The key and its subkeys as regedit exports them, in UTF-8; nothing when
# there is no key. reg query writes in the console's code page instead,
# which lacks most letters.
registry_export()
{
    local file=$SESSION_DIR/export.reg
    rm -f "$file"
    "$WINE" reg export "$1" "$(win_path "$file")" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}

# usage: registry_values KEY
# Every named value of a key without subkeys, "NAME=DATA" a line.
registry_values()
{
    registry_export "$1" | sed -n 's/^"\([^"]*\)"="\(.*\)"$/\1=\2/p' | sed 's/\\\\/\\/g'
}

# usage: registry_default KEY
# The data of the key's default value, when it is a REG_SZ.
registry_default()
{
    "$WINE" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^    (Default)    REG_SZ    //p'
}

# usage: wait_near_rect ID "X Y WIDTH HEIGHT" WHAT ["SLACK..."]
# Kadrix places the frame Windows reports; under Wine the X11 window
# manager draws a frame of its own, a few pixels off it (4 each way unless
# told). The rectangle the test sees is that one, so it may be off by as
# much.
wait_near_rect()
{
    local deadline=$((SECONDS + SESSION_WAIT)) want have slack i off
    read -ra want <<<"$2"
    read -ra slack <<<"${4:-4 4 4 4}"
    while :; do
        outer_rect "$1"
        read -ra have <<<"$OUTER_RECT"
        off=0
        for i in 0 1 2 3; do
            [ "${have[i]}" -lt $((want[i] - slack[i])) ] || [ "${have[i]}" -gt $((want[i] + slack[i])) ] && off=1
        done
        [ "$off" -eq 0 ] && return 0
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$3: the window stands at $OUTER_RECT, not near $2"
        sleep 0.1
    done
}

# usage: windows_probe MODE ARGUMENT...
# What tests/e2e/WindowsProbe.cpp (WINDOWS_PROBE) sees, without the CRs of
# Windows' line ends; its status.
windows_probe()
{
    local status
    timeout 120 "$WINE" "$WINDOWS_PROBE" "$@" >"$SESSION_DIR/probe.out" 2>>"$SESSION_DIR/probe.log"
    status=$?
    tr -d '\r' <"$SESSION_DIR/probe.out"
    return "$status"
}

# usage: wait_window_text TITLE TEXT
# Until a window whose title starts with TITLE shows a control holding TEXT.
wait_window_text()
{
    local deadline=$((SECONDS + SESSION_WAIT * 2))
    until windows_probe texts "$1" | grep -qF -- "$2"; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no window \"$1\" shows \"$2\""
        sleep 0.2
    done
}

# usage: press_button TITLE BUTTON
press_button()
{
    windows_probe click "$1" "$2" >/dev/null || session_fail "no button \"$2\" in a window \"$1\""
}

close_with_alt_f4()
{
    session_step "closing with Alt+F4"
    focus_window "$MAIN_WINDOW"
    x xdotool key --clearmodifiers alt+F4 || session_fail "xdotool cannot type"
    wait_for_exit
    [ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
}

RECENT_KEY='HKCU\Software\Orvanta\Kadrix\TMainForm.MRUManager'

# usage: expect_recent NAME...
# The recent list in the registry is exactly these names, oldest first.
expect_recent()
{
    local expected="" i=0 name
    for name in "$@"; do
        expected+="Item_$i=$name"$'\n'
        i=$((i + 1))
    done
    local stored
    stored=$(registry_values "$RECENT_KEY" | sort)
    [ "$stored" = "$(printf '%s' "$expected" | sort)" ] ||
        session_fail "the recent list in the registry is \"$(printf '%s' "$stored" | tr '\n' '|')\", not \"$(printf '%s' "$expected" | tr '\n' '|')\""
}
