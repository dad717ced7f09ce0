# shellcheck shell=bash
# A Wayland session for the end-to-end tests: weston on its headless backend,
# in a private folder with the program's own HOME and XDG folders. Sourced
# (by bash) by the Wayland tests.
#
# Compositors refuse to run as root: run as root, a test goes on as a system
# user of its own (kadrix-e2e), made once.

WESTON_DIR=
WESTON_PID=
KWIN_PID=
HOST_DISPLAY=

# shellcheck source-path=SCRIPTDIR
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/sanitizer-report.sh"

weston_fail()
{
    local said
    said=$([ -n "$WESTON_DIR" ] && sanitizer_report "$WESTON_DIR"/*.log) && set -- "$said; so: $*"
    echo "FAILED: $*"
    exit 1
}

# usage: weston_as_user SCRIPT BINARY... -- ARGUMENT...
# As root, runs SCRIPT again with the ARGUMENTs as kadrix-e2e, once it is
# sure that user may run every BINARY; as anyone else, returns.
weston_as_user()
{
    [ "$(id -u)" -eq 0 ] || return 0
    local script=$1 user=kadrix-e2e binary
    shift
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
            weston_fail "cannot create the user $user"
    fi
    while [ "$1" != -- ]; do
        binary=$1
        shift
        [ -x "$binary" ] && setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$binary" || {
            echo "SKIPPED: $user cannot run $binary (a folder on the way is closed to others)"
            exit 77
        }
    done
    shift
    exec setpriv --reuid="$user" --regid="$user" --clear-groups -- "$BASH" "$script" "$@"
}

# usage: weston_start NAME [WESTON-OPTION...]
# Makes WESTON_DIR, points HOME and the XDG folders into it and starts weston
# (headless, 1024x768, never idle) on the socket kadrix-NAME, with the options
# given; exports WAYLAND_DISPLAY once the socket is there, and DISPLAY too
# when --xwayland is among the options. Ends weston and removes the folder at
# the exit (kept, and said, on a failure). WESTON_INI, when set, is the text
# of the weston.ini it runs with.
weston_start()
{
    local name=kadrix-$1
    shift
    WESTON_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX") || weston_fail "no temporary folder"
    chmod 700 "$WESTON_DIR"
    mkdir -m 700 "$WESTON_DIR/home" "$WESTON_DIR/config" "$WESTON_DIR/runtime"
    trap weston_end EXIT
    trap 'exit 143' TERM INT HUP

    # The program must never see, let alone write, the real user's settings.
    export HOME=$WESTON_DIR/home XDG_CONFIG_HOME=$WESTON_DIR/config XDG_RUNTIME_DIR=$WESTON_DIR/runtime
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
    export XDG_SESSION_TYPE=wayland

    local xwayland=
    if [ -n "${WESTON_INI-}" ]; then
        printf '%s\n' "$WESTON_INI" >"$WESTON_DIR/weston.ini" || weston_fail "cannot write weston.ini"
        set -- --config="$WESTON_DIR/weston.ini" "$@"
    fi
    case " $* " in *" --xwayland "*) xwayland=1 ;; esac
    weston --backend=headless-backend.so --socket="$name" --idle-time=0 --width=1024 --height=768 \
        --log="$WESTON_DIR/weston.log" "$@" >/dev/null 2>&1 &
    WESTON_PID=$!
    local deadline=$((SECONDS + 30)) display=
    until [ -S "$XDG_RUNTIME_DIR/$name" ] && { [ -z "$xwayland" ] || [ -n "$display" ]; }; do
        kill -0 "$WESTON_PID" 2>/dev/null || weston_fail "weston ended: $(cat "$WESTON_DIR/weston.log")"
        [ "$SECONDS" -lt "$deadline" ] || weston_fail "weston did not start in 30s"
        [ -n "$xwayland" ] &&
            display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WESTON_DIR/weston.log" 2>/dev/null)
        sleep 0.1
    done
    export WAYLAND_DISPLAY=$name
    [ -n "$xwayland" ] && export DISPLAY=$display
    return 0
}

# usage: sway_start NAME
# As weston_start, with sway (wlroots' headless backend, a 1024x768 output
# of 60 Hz, software rendering, no input devices, a configuration of its
# own). A sway that cannot start skips the test, saying why.
sway_start()
{
    local name=kadrix-$1
    WESTON_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX") || weston_fail "no temporary folder"
    chmod 700 "$WESTON_DIR"
    mkdir -m 700 "$WESTON_DIR/home" "$WESTON_DIR/config" "$WESTON_DIR/runtime"
    trap weston_end EXIT
    trap 'exit 143' TERM INT HUP
    export HOME=$WESTON_DIR/home XDG_CONFIG_HOME=$WESTON_DIR/config XDG_RUNTIME_DIR=$WESTON_DIR/runtime
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR SWAYSOCK
    export XDG_SESSION_TYPE=wayland
    printf 'output HEADLESS-1 mode 1024x768@60Hz\ndefault_border none\n' >"$WESTON_DIR/sway.config" ||
        weston_fail "cannot write sway's configuration"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$WESTON_DIR/sway.config" >"$WESTON_DIR/sway.log" 2>&1 &
    WESTON_PID=$!
    compositor_started sway WESTON_PID "$WESTON_DIR/sway.log" sway_socket
    WAYLAND_DISPLAY=$(sway_socket)
    export WAYLAND_DISPLAY
    return 0
}

# Prints the name of the socket sway made; fails while there is none.
sway_socket()
{
    (cd "$XDG_RUNTIME_DIR" && for s in wayland-*; do [ -S "$s" ] && echo "$s" && exit 0; done; exit 1)
}

# usage: compositor_started NAME PID-VARIABLE LOG COMMAND...
# Waits, 30 s at most, until COMMAND succeeds (quietly) while the compositor
# NAME runs, its PID in the variable named; if it ends first, empties the
# variable (the PID is no longer its own) and skips the test, saying why
# from its LOG.
compositor_started()
{
    local name=$1 variable=$2 log=$3 deadline=$((SECONDS + 30))
    shift 3
    until "$@" >/dev/null; do
        if ! kill -0 "${!variable}" 2>/dev/null; then
            printf -v "$variable" '%s' ''
            echo "SKIPPED: $name cannot start here: $(tail -3 "$log" | tr '\n' ' ')"
            exit 77
        fi
        [ "$SECONDS" -lt "$deadline" ] || weston_fail "$name did not start in 30s"
        sleep 0.1
    done
}

# usage: kwin_start NAME
# kwin_wayland in a headless sway (sway_start NAME), as a window that fills
# sway's output: its own output is that window, repainted on sway's
# refreshes, so that what kwin shows can be recorded from sway. Exports
# WAYLAND_DISPLAY as kwin's socket, kadrix-NAME-kwin, and HOST_DISPLAY as
# sway's. kwin runs as a copy in WESTON_DIR: Debian's binary carries a file
# capability (cap_sys_resource), which a sandbox that allows no new
# privileges refuses to run at all; a copy has none. It composites with QPainter, needing no GPU. A kwin that cannot
# start skips the test, saying why.
kwin_start()
{
    local name=kadrix-$1-kwin kwin
    kwin=$(command -v kwin_wayland) || {
        echo "SKIPPED: kwin_wayland is not installed (scripts/install-deps.sh)"
        exit 77
    }
    sway_start "$1"
    cp "$kwin" "$WESTON_DIR/kwin_wayland" || weston_fail "cannot copy kwin_wayland"
    # New windows in the middle of the output, wherever kwin's default puts
    # them.
    printf '[Windows]\nPlacement=Centered\n' >"$XDG_CONFIG_HOME/kwinrc" || weston_fail "cannot write kwinrc"
    KWIN_COMPOSE=Q "$WESTON_DIR/kwin_wayland" --socket "$name" --width 1024 --height 768 --no-lockscreen \
        >"$WESTON_DIR/kwin.log" 2>&1 &
    KWIN_PID=$!
    compositor_started kwin_wayland KWIN_PID "$WESTON_DIR/kwin.log" test -S "$XDG_RUNTIME_DIR/$name"
    HOST_DISPLAY=$WAYLAND_DISPLAY
    export WAYLAND_DISPLAY=$name
    return 0
}

weston_end()
{
    local status=$? said
    # Under make sanitize, a report of a run whose end the test did not
    # judge fails the test all the same.
    if [ "$status" -eq 0 ] && [ -n "$WESTON_DIR" ] && said=$(sanitizer_report "$WESTON_DIR"/*.log); then
        echo "FAILED: $said"
        status=1
    fi
    [ -n "$KWIN_PID" ] && kill "$KWIN_PID" 2>/dev/null && wait "$KWIN_PID" 2>/dev/null
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    if [ -n "$WESTON_DIR" ]; then
        if [ "$status" -ne 0 ]; then
            echo "Logs kept in $WESTON_DIR"
        else
            rm -rf "$WESTON_DIR"
        fi
    fi
    exit "$status"
}
