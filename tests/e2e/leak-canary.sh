#!/bin/bash
# The suppressions hide no leak of ours. leak-canary leaks on purpose in its
# own code (leak-canary.cpp): with the sanitizer settings of make sanitize
# LeakSanitizer must report exactly those blocks, no more (the system's leaks
# stay suppressed) and no fewer (none of ours is suppressed with them), on
# Qt's offscreen platform and on its Wayland platform under weston; and the
# end-to-end tests, run on a leaking program, must fail saying what
# LeakSanitizer said, not what became of the window.
#
# usage: leak-canary.sh LEAK-CANARY-BINARY X11SHOT-BINARY
set -u
SKIP=77

if [ $# -ne 2 ]; then
    echo "usage: $0 LEAK-CANARY-BINARY X11SHOT-BINARY" >&2
    exit 2
fi
case ":${LSAN_OPTIONS-}:" in
    *:suppressions=*) ;;
    *)
        echo "FAILED: LSAN_OPTIONS names no suppressions: run under make sanitize"
        exit 1
        ;;
esac
command -v weston >/dev/null && command -v Xwayland >/dev/null || {
    echo "SKIPPED: weston and Xwayland are not installed (scripts/install-deps.sh)"
    exit "$SKIP"
}
here=$(cd "$(dirname "$0")" && pwd)
canary=$(realpath "$1")
x11shot=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR
. "$here/westonsession.sh"
weston_as_user "$0" "$canary" "$x11shot" -- "$canary" "$x11shot"

# usage: expect_leaks LOG STATUS BYTES BLOCKS FUNCTION...
# The run that wrote LOG and ended with STATUS leaked BYTES in BLOCKS, each
# FUNCTION named in the report.
expect_leaks()
{
    local log=$1 status=$2 bytes=$3 blocks=$4 summary
    shift 4
    grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" ||
        weston_fail "LeakSanitizer reported no leak (status $status): $(cat "$log")"
    [ "$status" -ne 0 ] || weston_fail "the run that leaked ended with status 0"
    summary=$(grep -o 'SUMMARY: AddressSanitizer: .*' "$log")
    [ "$summary" = "SUMMARY: AddressSanitizer: $bytes byte(s) leaked in $blocks allocation(s)." ] ||
        weston_fail "expected only the canary's $bytes bytes in $blocks blocks, got: $summary; $(grep -A12 '^Direct leak' "$log")"
    for function in "$@"; do
        grep -q " in $function" "$log" || weston_fail "no leak reported in $function: $(cat "$log")"
    done
}

echo "- on Qt's offscreen platform: the leak in a slot"
weston_start leak-canary
dir=$WESTON_DIR
(cd "$dir" && QT_QPA_PLATFORM=offscreen timeout 60 "$canary" >"$dir/offscreen.out" 2>"$dir/offscreen.txt")
expect_leaks "$dir/offscreen.txt" $? 4001 1 CanaryLeakInSlot

echo "- on Qt's Wayland platform: the leaks in a slot and in a Wayland listener"
(cd "$dir" && QT_QPA_PLATFORM=wayland timeout 60 "$canary" >"$dir/wayland.out" 2>"$dir/wayland.txt")
expect_leaks "$dir/wayland.txt" $? 8004 2 CanaryLeakInSlot CanaryLeakInWaylandListener
[ "$(cat "$dir/wayland.out")" = wayland ] || weston_fail "the canary ran on $(cat "$dir/wayland.out"), not on wayland"

echo "- a Wayland test of a leaking program fails saying so"
out=$("$here/wayland.sh" "$canary" 2>&1)
status=$?
[ "$status" -eq 1 ] || weston_fail "wayland.sh ended with $status: $out"
[[ $out == *"FAILED: LeakSanitizer: detected memory leaks (window.log); so: the window did not close"* ]] ||
    weston_fail "wayland.sh said: $out"
rm -rf "$(sed -n 's/^Logs kept in //p' <<<"$out")"

echo "- an X11 test of a leaking program fails saying so"
out=$(env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE bash -c '
    . "$1/../../scripts/x11session.sh"
    X11SHOT=$3
    session_traps
    session_start leak-canary
    kadrix_start "$2"
    while kadrix_alive; do sleep 0.1; done' _ "$here" "$canary" "$x11shot" 2>&1)
status=$?
[ "$status" -eq 1 ] || weston_fail "the X11 session ended with $status: $out"
[[ $out == *"LeakSanitizer: detected memory leaks (kadrix.log); so: Kadrix is no longer running"* ]] ||
    weston_fail "the X11 session said: $out"
rm -rf "$(sed -n 's/^Logs and screenshots kept in //p' <<<"$out")"

echo "PASSED"
