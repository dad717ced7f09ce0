# shellcheck shell=bash
# Drives the real Kadrix binary on a private X server, as a user would with
# mouse and keyboard. Sourced (by bash) by the end-to-end tests, the
# benchmarks that run the program (bench/side-by-side.sh, bench/refreshes.sh)
# and scripts/screenshot.sh, which set X11SHOT to the x11shot tool first;
# needs Xvfb, xauth and xdotool.
#
# Every wait polls with a deadline and every X client call is bounded by
# `timeout`, so a wedged server or program fails the run instead of hanging
# it. Everything the session makes lives in SESSION_DIR: the private HOME and
# XDG folders, the X cookie, the logs and the screenshots.

# SESSION_KEEP=1 keeps SESSION_DIR after a success too.
# SESSION_WM names the window manager: openbox (the default), xfwm4 (XFCE),
# marco (MATE), fluxbox, each a reparenting one that frames every window as
# on a desktop, or none.
SESSION_WM=${SESSION_WM:-openbox}
# SESSION_COMPOSITOR=1 turns xfwm4's compositor on.
SESSION_COMPOSITOR=${SESSION_COMPOSITOR-}
# SESSION_SCREEN is the size of the X server's screen in pixels.
SESSION_SCREEN=${SESSION_SCREEN:-1024x768}
# Seconds granted to each wait; a loaded machine (ctest -j) may be slow.
SESSION_WAIT=${SESSION_WAIT:-30}
# SESSION_XVFB_ARGS are more options for Xvfb, split at blanks, such as
# "-fakescreenfps 60" for the refresh rate of its Present extension's clock.
SESSION_XVFB_ARGS=${SESSION_XVFB_ARGS-}

SESSION_DIR=
# A command a test sets to undo, as the session ends, what would keep its
# folder from going.
SESSION_UNDO=
XVFB_PID=
WM_PID=
BUS_PID=
KADRIX_PID=
SHOOTER_JOB=
FILE_MENU_OWN_HEIGHT=
MAIN_WINDOW=
NEW_WINDOW=
SESSION_STEP="starting"

# shellcheck source-path=SCRIPTDIR
. "$(dirname "${BASH_SOURCE[0]}")/sanitizer-report.sh"

session_fail()
{
    local said
    said=$([ -n "$SESSION_DIR" ] && sanitizer_report "$SESSION_DIR"/*.log) && set -- "$said; so: $*"
    printf 'FAILED while %s: %s\n' "$SESSION_STEP" "$*" >&2
    exit 1
}

session_step()
{
    SESSION_STEP=$*
    printf -- '- %s\n' "$*"
}

x()
{
    timeout 10 "$@"
}

# usage: session_start NAME
# Makes SESSION_DIR, points HOME and the XDG folders into it, starts Xvfb on
# the first free display and exports DISPLAY and XAUTHORITY for it.
session_start()
{
    SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kadrix-$1.XXXXXX") || session_fail "no temporary folder"
    chmod 700 "$SESSION_DIR"
    mkdir -m 700 "$SESSION_DIR/home" "$SESSION_DIR/config" "$SESSION_DIR/data" \
        "$SESSION_DIR/cache" "$SESSION_DIR/runtime" "$SESSION_DIR/shots" ||
        session_fail "cannot fill $SESSION_DIR"
    # The program must never see, let alone write, the real user's settings.
    export HOME=$SESSION_DIR/home
    export XDG_CONFIG_HOME=$SESSION_DIR/config
    export XDG_DATA_HOME=$SESSION_DIR/data
    export XDG_CACHE_HOME=$SESSION_DIR/cache
    export XDG_RUNTIME_DIR=$SESSION_DIR/runtime
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION
    unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCREEN_SCALE_FACTORS \
        QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
    # SESSION_SCALE is Qt's scale factor, 1 unless told.
    export QT_SCALE_FACTOR=${SESSION_SCALE:-1}
    export QT_QPA_PLATFORM=xcb

    session_step "starting Xvfb"
    # The server takes every cookie of its -auth file whatever display the
    # entry names, so the cookie can be written before the display number is
    # known; the clients' entry is added once it is.
    local cookie
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY=$SESSION_DIR/Xauthority
    x xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>>"$SESSION_DIR/xauth.log" ||
        session_fail "xauth cannot write $XAUTHORITY"
    # -noreset: by default the server resets when its last client leaves, and
    # refuses connections meanwhile; the check below is such a client.
    # The file is there before the server's number is looked for in it.
    : >"$SESSION_DIR/display"
    # shellcheck disable=SC2086 # options, one a word
    Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$XAUTHORITY" -screen 0 "${SESSION_SCREEN}x24" $SESSION_XVFB_ARGS \
        3>"$SESSION_DIR/display" >"$SESSION_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!

    local deadline=$((SECONDS + SESSION_WAIT)) number=
    while :; do
        # Xvfb writes the number and a newline once it accepts clients.
        if [ "$(wc -l <"$SESSION_DIR/display")" -ge 1 ]; then
            number=$(head -n 1 "$SESSION_DIR/display")
            break
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || session_fail "Xvfb ended: $(cat "$SESSION_DIR/xvfb.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "Xvfb gave no display number in ${SESSION_WAIT}s"
        sleep 0.05
    done
    export DISPLAY=:$number
    x xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" 2>>"$SESSION_DIR/xauth.log" || session_fail "xauth cannot add $DISPLAY"
    [ "$(x xdotool getdisplaygeometry)" = "${SESSION_SCREEN/x/ }" ] || session_fail "cannot use display $DISPLAY"

    case $SESSION_WM in
        openbox) session_start_wm openbox --sm-disable ;;
        xfwm4)
            # Its settings come from xfconfd, which the session bus starts: a
            # private bus, stopped with the session, and without the
            # accessibility bus GTK would have it start and leave behind.
            session_start_bus
            NO_AT_BRIDGE=1 session_start_wm xfwm4 --compositor="$([ -n "$SESSION_COMPOSITOR" ] && echo on || echo off)" \
                --sm-client-disable
            ;;
        marco) GSETTINGS_BACKEND=memory session_start_wm marco --sm-disable --no-composite ;;
        fluxbox)
            # Its toolbar would take the bottom of the screen, where the
            # window is put in the test.
            mkdir -p "$HOME/.fluxbox" && printf '%s\n' 'session.screen0.toolbar.visible: false' \
                'session.screen0.slit.autoHide: true' >"$HOME/.fluxbox/init" || session_fail "cannot configure fluxbox"
            session_start_wm fluxbox -rc "$HOME/.fluxbox/init"
            ;;
        none) ;;
        *) session_fail "unknown window manager $SESSION_WM" ;;
    esac

    coproc SHOOTER { exec "$X11SHOT" --stdin 2>>"$SESSION_DIR/x11shot.log"; }
    # shellcheck disable=SC2034 # stopped by name in session_end
    SHOOTER_JOB=$SHOOTER_PID
}

# Starts a private D-Bus session bus: DBUS_SESSION_BUS_ADDRESS.
session_start_bus()
{
    session_step "starting a session bus"
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$SESSION_DIR/bus-address" \
        4>"$SESSION_DIR/bus-pid" 2>"$SESSION_DIR/bus.log" || session_fail "no session bus: $(cat "$SESSION_DIR/bus.log")"
    BUS_PID=$(head -n 1 "$SESSION_DIR/bus-pid")
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$SESSION_DIR/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
}

# usage: session_start_wm COMMAND...
# Starts the window manager with its stock configuration and waits until it
# manages the screen: it then names itself on the root window.
session_start_wm()
{
    session_step "starting $1"
    "$@" >"$SESSION_DIR/wm.log" 2>&1 &
    WM_PID=$!
    local deadline=$((SECONDS + SESSION_WAIT))
    until x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$WM_PID" 2>/dev/null || session_fail "$1 ended: $(cat "$SESSION_DIR/wm.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$1 did not take the screen in ${SESSION_WAIT}s"
        sleep 0.05
    done
}

# usage: e2e_begin NAME KADRIX-BINARY X11SHOT-BINARY
# What every end-to-end test starts with: its two binaries as KADRIX and
# X11SHOT, the clean-up traps and a fresh session.
e2e_begin()
{
    if [ $# -ne 3 ]; then
        echo "usage: $0 KADRIX-BINARY X11SHOT-BINARY" >&2
        exit 2
    fi
    KADRIX=$2
    X11SHOT=$3
    session_traps
    session_start "$1"
    echo "Working in $SESSION_DIR on display $DISPLAY"
}

# usage: session_traps
# Cleans up at any exit: bash runs no EXIT trap when a signal (ctest's
# timeout, Ctrl-C) ends it, so those become exits.
session_traps()
{
    trap session_end EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# usage: session_end
# Stops what the session started; after a failure it also saves a picture of
# the screen and keeps SESSION_DIR.
session_end()
{
    local status=$? said
    trap - EXIT
    # Under make sanitize, a report of a run whose end the test did not
    # judge fails the test all the same.
    if [ "$status" -eq 0 ] && [ -n "$SESSION_DIR" ] && said=$(sanitizer_report "$SESSION_DIR"/*.log); then
        printf 'FAILED: %s\n' "$said" >&2
        status=1
    fi
    [ "$status" -gt 128 ] && printf 'STOPPED by a signal while %s\n' "$SESSION_STEP" >&2
    if [ "$status" -ne 0 ] && [ -n "$SESSION_DIR" ]; then
        if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
            session_visible_windows >"$SESSION_DIR/windows.txt" 2>&1
            printf 'Windows on screen (id, geometry, title):\n' >&2
            sed 's/^/  /' "$SESSION_DIR/windows.txt" >&2
            [ -n "${X11SHOT-}" ] && x "$X11SHOT" "$SESSION_DIR/shots/screen-at-failure.png" 2>/dev/null
        fi
    fi
    session_stop_process KADRIX_PID
    [ -n "$SESSION_UNDO" ] && eval "$SESSION_UNDO"
    session_stop_process SHOOTER_JOB
    session_stop_process WM_PID
    session_stop_process BUS_PID
    session_stop_process XVFB_PID
    if [ "$status" -ne 0 ] && [ -n "$SESSION_DIR" ]; then
        if [ -s "$SESSION_DIR/kadrix.log" ]; then
            printf 'Kadrix printed:\n' >&2
            sed 's/^/  /' "$SESSION_DIR/kadrix.log" >&2
        fi
        printf 'Logs and screenshots kept in %s\n' "$SESSION_DIR" >&2
    elif [ -n "$SESSION_DIR" ] && [ -n "${SESSION_KEEP-}" ]; then
        printf 'Logs and screenshots kept in %s\n' "$SESSION_DIR"
    elif [ -n "$SESSION_DIR" ]; then
        rm -rf "$SESSION_DIR"
    fi
    exit "$status"
}

# usage: session_stop_process VARIABLE (holding a pid of ours)
session_stop_process()
{
    local pid=${!1}
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        local deadline=$((SECONDS + 5))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    printf -v "$1" '%s' ""
}

# Id, geometry and title of each window on screen, for failure reports.
session_visible_windows()
{
    local id
    for id in $(x xdotool search --onlyvisible --name '' 2>/dev/null); do
        printf '%s %s "%s"\n' "$id" \
            "$(x xdotool getwindowgeometry --shell "$id" | sed -n 's/^[XYWIDTHEG]*=//p' | tr '\n' ' ')" \
            "$(x xdotool getwindowname "$id")"
    done
}

# usage: kadrix_start BINARY [ARGUMENT...]
# Starts the program in SESSION_DIR (where the Open dialog starts) and waits
# for its main window: MAIN_WINDOW.
kadrix_start()
{
    session_step "starting $*"
    [ -x "$1" ] || session_fail "$1 is not an executable"
    local binary
    # A link stays a link: the program must see the name it was started by.
    binary=$(realpath -s "$1")
    shift
    (cd "$SESSION_DIR" && LC_ALL=C.UTF-8 exec "$binary" "$@") >>"$SESSION_DIR/kadrix.log" 2>&1 &
    KADRIX_PID=$!
    wait_main_window
}

# usage: wait_main_window [SECONDS]
# Waits for the one window of the program just started (KADRIX_PID):
# MAIN_WINDOW.
wait_main_window()
{
    session_step "waiting for the main window"
    local wait=${1:-$SESSION_WAIT}
    local deadline=$((SECONDS + wait)) ids
    while :; do
        kadrix_alive
        ids=$(kadrix_windows)
        if [ -n "$ids" ] && [ "$(printf '%s\n' "$ids" | wc -l)" -eq 1 ]; then
            MAIN_WINDOW=$ids
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            session_fail "no window of Kadrix within ${wait}s (saw: ${ids:-none})"
        sleep 0.05
    done
}

kadrix_alive()
{
    kill -0 "$KADRIX_PID" 2>/dev/null && return 0
    wait "$KADRIX_PID"
    session_fail "Kadrix is no longer running (status $?)"
}

# The program's windows now on screen, one id a line, sorted.
kadrix_windows()
{
    x xdotool search --all --onlyvisible --pid "$KADRIX_PID" 2>/dev/null | sort
}

# usage: wait_new_window WINDOWS-BEFORE WHAT
# Waits for a window of the program that was not in WINDOWS-BEFORE: NEW_WINDOW.
wait_new_window()
{
    local deadline=$((SECONDS + SESSION_WAIT)) new
    while :; do
        kadrix_alive
        new=$(comm -13 <(printf '%s\n' "$1") <(kadrix_windows) | head -n 1)
        if [ -n "$new" ]; then
            NEW_WINDOW=$new
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$2 did not appear within ${SESSION_WAIT}s"
        sleep 0.05
    done
}

# usage: wait_window_gone ID WHAT
wait_window_gone()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while kadrix_windows | grep -qx "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$2 is still on screen after ${SESSION_WAIT}s"
        sleep 0.05
    done
}

window_title()
{
    x xdotool getwindowname "$1" 2>/dev/null
}

# usage: wait_title ID TITLE
wait_title()
{
    local deadline=$((SECONDS + SESSION_WAIT)) title
    while :; do
        title=$(window_title "$1")
        [ "$title" = "$2" ] && return 0
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] ||
            session_fail "window title is \"$title\", expected \"$2\""
        sleep 0.05
    done
}

# usage: window_geometry ID WHAT
# Sets GEOMETRY_X, GEOMETRY_Y, GEOMETRY_WIDTH and GEOMETRY_HEIGHT.
window_geometry()
{
    local key value
    GEOMETRY_X='' GEOMETRY_Y='' GEOMETRY_WIDTH='' GEOMETRY_HEIGHT=''
    while IFS='=' read -r key value; do
        case $key in
            X | Y | WIDTH | HEIGHT) printf -v "GEOMETRY_$key" '%s' "$value" ;;
        esac
    done < <(x xdotool getwindowgeometry --shell "$1")
    if [ -z "$GEOMETRY_X" ] || [ -z "$GEOMETRY_Y" ] || [ -z "$GEOMETRY_WIDTH" ] || [ -z "$GEOMETRY_HEIGHT" ]; then
        session_fail "no geometry for $2"
    fi
}

# usage: focus_window ID
# Without a window manager nobody hands out the keyboard focus but us.
focus_window()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while [ "$(x xdotool getwindowfocus 2>/dev/null)" != "$1" ]; do
        x xdotool windowfocus "$1" 2>/dev/null
        [ "$SECONDS" -lt "$deadline" ] || session_fail "window $1 does not take the keyboard focus"
        sleep 0.05
    done
}

# usage: close_with_return ID WHAT
# Gives the window the keyboard, presses Return and waits for it to go: how a
# user closes the error box, whose one button has the focus.
close_with_return()
{
    focus_window "$1"
    x xdotool key --clearmodifiers Return || session_fail "xdotool cannot type"
    wait_window_gone "$1" "$2"
}

# usage: file_menu_item open|exit
# Opens the File menu with the mouse and clicks Open (its first item) or Exit
# (the last of its own items). WINDOWS_BEFORE_ITEM then lists the windows on
# screen just before the click.
file_menu_item()
{
    local before
    before=$(kadrix_windows)
    # The File title sits at the left end of the menu bar, at the top of the
    # window.
    x xdotool mousemove --window "$MAIN_WINDOW" 26 9 click 1 || session_fail "xdotool cannot click"
    wait_new_window "$before" "the File menu"
    window_geometry "$NEW_WINDOW" "the File menu"
    # Recent files go below Exit, so Exit is found from the top: where the
    # menu ended the first time it opened, in a fresh session with no recent
    # files. Items are about 22 pixels high; aim at their middle.
    [ -n "$FILE_MENU_OWN_HEIGHT" ] || FILE_MENU_OWN_HEIGHT=$GEOMETRY_HEIGHT
    local y
    case $1 in
        open) y=$((GEOMETRY_Y + 11)) ;;
        exit) y=$((GEOMETRY_Y + FILE_MENU_OWN_HEIGHT - 12)) ;;
        *) session_fail "file_menu_item: bad item $1" ;;
    esac
    WINDOWS_BEFORE_ITEM=$(kadrix_windows)
    x xdotool mousemove "$((GEOMETRY_X + 28))" "$y" click 1 || session_fail "xdotool cannot click"
}

# usage: file_menu_keys KEY...
# Opens the File menu with the mouse, then moves in it with the keyboard:
# "Up Return" chooses its last item, whatever the recent files added.
file_menu_keys()
{
    local before
    before=$(kadrix_windows)
    x xdotool mousemove --window "$MAIN_WINDOW" 26 9 click 1 || session_fail "xdotool cannot click"
    wait_new_window "$before" "the File menu"
    WINDOWS_BEFORE_ITEM=$(kadrix_windows)
    x xdotool key --clearmodifiers "$@" || session_fail "xdotool cannot type"
}

# usage: wait_for_exit
# Waits for the program to end after it was told to: KADRIX_STATUS.
wait_for_exit()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while kill -0 "$KADRIX_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "Kadrix still runs ${SESSION_WAIT}s after Exit"
        sleep 0.05
    done
    wait "$KADRIX_PID"
    # shellcheck disable=SC2034 # the caller's to check
    KADRIX_STATUS=$?
    KADRIX_PID=
}

# usage: open_through_dialog PATH
# File > Open, type PATH over whatever the file name field holds, Return.
# OPEN_DIALOG is the dialog's window; the caller waits for the outcome.
open_through_dialog()
{
    file_menu_item open
    wait_new_window "$WINDOWS_BEFORE_ITEM" "the Open dialog"
    OPEN_DIALOG=$NEW_WINDOW
    focus_window "$OPEN_DIALOG"
    # The file name field has the focus and may hold the last name chosen.
    x xdotool key --clearmodifiers ctrl+a || session_fail "xdotool cannot type"
    x xdotool type --clearmodifiers --delay 5 "$1" || session_fail "xdotool cannot type"
    x xdotool key --clearmodifiers Return || session_fail "xdotool cannot type"
}

# usage: exit_through_menu
# File > Exit, then waits for the program to end: KADRIX_STATUS.
exit_through_menu()
{
    file_menu_item exit
    wait_for_exit
}

# usage: shot FILE [WINDOW [X Y WIDTH HEIGHT]]
shot()
{
    local reply=
    # Bash drops the SHOOTER variables once x11shot has ended.
    if [ -n "${SHOOTER[1]-}" ]; then
        printf '%s %s %s %s %s %s\n' "${2:-0}" "${3:-0}" "${4:-0}" "${5:--1}" "${6:--1}" "$1" >&"${SHOOTER[1]}" &&
            read -r -t 20 reply <&"${SHOOTER[0]}"
    fi
    [ "$reply" = ok ] || session_fail "x11shot cannot save $1"
}

# usage: settled_caption_shot FILE
# A picture of the middle half of the main window's height, the caption's
# text and not the menu bar above it, that three grabs in a row agree on: a
# region uncovered by a closed dialog shows stale pixels until the window has
# repainted it.
settled_caption_shot()
{
    local deadline=$((SECONDS + SESSION_WAIT)) same=0 tmp=$SESSION_DIR/shots/settling.png
    window_geometry "$MAIN_WINDOW" "the main window"
    local caption=("$MAIN_WINDOW" 0 $((GEOMETRY_HEIGHT / 4)) "$GEOMETRY_WIDTH" $((GEOMETRY_HEIGHT / 2)))
    shot "$1" "${caption[@]}"
    while [ "$same" -lt 2 ]; do
        shot "$tmp" "${caption[@]}"
        if cmp -s "$tmp" "$1"; then
            same=$((same + 1))
        else
            same=0
            mv "$tmp" "$1"
        fi
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the caption does not settle"
    done
    rm -f "$tmp"
}

# usage: next_caption_shot PREVIOUS FILE
# Waits for the caption to show something other than PREVIOUS, then settles.
next_caption_shot()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while :; do
        settled_caption_shot "$2"
        cmp -s "$1" "$2" || return 0
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] ||
            session_fail "the caption still shows $(basename "$1") after ${SESSION_WAIT}s"
    done
}

# usage: outer_rect ID
# The window's outer rectangle, frame included, as "X Y WIDTH HEIGHT": where
# the window manager's frame around it stands, or the window itself without
# one. OUTER_RECT.
outer_rect()
{
    local info x y w h left=0 right=0 top=0 bottom=0 extents
    info=$(x xwininfo -id "$1" 2>/dev/null) || session_fail "no window $1"
    x=$(printf '%s\n' "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(printf '%s\n' "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
    w=$(printf '%s\n' "$info" | sed -n 's/^ *Width: *//p')
    h=$(printf '%s\n' "$info" | sed -n 's/^ *Height: *//p')
    extents=$(x xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
    [ -n "$extents" ] && IFS=', ' read -r left right top bottom <<<"$extents"
    OUTER_RECT="$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# usage: wait_outer_rect ID "X Y WIDTH HEIGHT" WHAT
wait_outer_rect()
{
    local deadline=$((SECONDS + SESSION_WAIT))
    while :; do
        outer_rect "$1"
        [ "$OUTER_RECT" = "$2" ] && return 0
        kadrix_alive
        [ "$SECONDS" -lt "$deadline" ] || session_fail "$3: the window stands at $OUTER_RECT, not at $2"
        sleep 0.05
    done
}

# usage: settled_outer_rect ID
# OUTER_RECT once it has stayed the same for a second.
settled_outer_rect()
{
    local deadline=$((SECONDS + SESSION_WAIT)) last= since=$SECONDS
    while :; do
        outer_rect "$1"
        if [ "$OUTER_RECT" != "$last" ]; then
            last=$OUTER_RECT
            since=$SECONDS
        elif [ $((SECONDS - since)) -ge 2 ]; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the window does not stand still: $OUTER_RECT"
        sleep 0.1
    done
}

# usage: window_center ID
# The middle of the window on the screen: CENTER_X, CENTER_Y.
window_center()
{
    local info x y w h
    info=$(x xwininfo -id "$1" 2>/dev/null) || session_fail "no window $1"
    x=$(printf '%s\n' "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(printf '%s\n' "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
    w=$(printf '%s\n' "$info" | sed -n 's/^ *Width: *//p')
    h=$(printf '%s\n' "$info" | sed -n 's/^ *Height: *//p')
    CENTER_X=$((x + w / 2))
    CENTER_Y=$((y + h / 2))
}

# usage: drag_files_onto ID FILE...
# Drags the files onto the window from another program (X11DRAG, x11drag) as
# a user does from a file manager: the button goes down on the source, the
# pointer moves onto the window in steps, and once the window has said it
# takes the files, the button is let go there.
drag_files_onto()
{
    local target=$1 out=$SESSION_DIR/drag.out source= pid deadline i
    shift
    session_step "dragging $(basename "$1") onto the window"
    : >"$out"
    "$X11DRAG" "$@" >>"$out" 2>>"$SESSION_DIR/x11drag.log" &
    pid=$!
    deadline=$((SECONDS + SESSION_WAIT))
    until [ -n "$source" ]; do
        kill -0 "$pid" 2>/dev/null || session_fail "x11drag ended: $(cat "$SESSION_DIR/x11drag.log")"
        [ "$SECONDS" -lt "$deadline" ] || session_fail "x11drag shows no window"
        sleep 0.05
        source=$(x xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    done
    window_center "$source"
    local from_x=$CENTER_X from_y=$CENTER_Y
    window_center "$target"
    local to_x=$CENTER_X to_y=$CENTER_Y
    x xdotool mousemove "$from_x" "$from_y" mousedown 1 || session_fail "xdotool cannot press"
    until grep -qx dragging "$out"; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "no drag started"
        sleep 0.05
    done
    # Each step is a position the source tells the window under the pointer;
    # the last ones wiggle on the target until it answers.
    i=1
    until [ "$i" -gt 10 ] && [ "$(tail -n 1 "$out")" = accepted ]; do
        if [ "$i" -le 10 ]; then
            x xdotool mousemove $((from_x + (to_x - from_x) * i / 10)) $((from_y + (to_y - from_y) * i / 10))
        else
            x xdotool mousemove $((to_x + i % 2)) "$to_y"
        fi
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the window does not take the files: $(tr '\n' '|' <"$out")"
        i=$((i + 1))
        sleep 0.05
    done
    x xdotool mouseup 1 || session_fail "xdotool cannot let go"
    until ! kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "the target never finished the drop: $(tr '\n' '|' <"$out")"
        sleep 0.05
    done
    wait "$pid"
    [ "$(tail -n 2 "$out" | tr '\n' ' ')" = "dropped finished " ] || session_fail "the drop failed: $(tr '\n' '|' <"$out")"
}
