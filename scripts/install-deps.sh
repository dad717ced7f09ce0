#!/bin/sh
# Installs the Debian packages that one or more tasks need, by group:
#   run       building and running the program
#   test      the tests, on top of run
#   sanitize  the tests under AddressSanitizer and UBSan: the same as test,
#             since g++ brings their runtimes
#   bench     the benchmarks: the same as test
#   fuzz      clang and its libFuzzer runtime
#   windows   the MinGW-w64 cross compiler, Ninja and NSIS, Wine,
#             GoogleTest's source and the sources of the locales the tests
#             run Wine in; Qt for Windows is built from Debian's source of
#             the host's Qt (scripts/build-qt-windows.sh)
# It only calls apt-get when something is missing, so repeated runs cost nothing.
#
# usage: scripts/install-deps.sh GROUP...   (no GROUP: run)
set -eu

BUILD="cmake make"
RUN="$BUILD
g++
pkg-config
dpkg-dev
qt6-base-dev
qt6-base-dev-tools
qt6-qpa-plugins
qt6-translations-l10n
libgl-dev
libglib2.0-dev
libxcb1-dev
libxcb-present-dev
libxcb-composite0-dev
qt6-base-private-dev
libwayland-dev
libwayland-bin
wayland-protocols
librsvg2-bin
fonts-dejavu-core
"
TEST="$RUN
libgtest-dev
libgmock-dev
libxcb-damage0-dev
libxcb-present-dev
libsm-dev
xvfb
xauth
xdotool
wmctrl
x11-utils
openbox
xfwm4
xfconf
dbus-daemon
marco
mate-settings-daemon-common
fluxbox
weston
sway
kwin-wayland
xwayland
qt6-wayland
desktop-file-utils
man-db
appstream
lintian
"
FUZZ="$BUILD
clang
libclang-rt-14-dev
"
WINDOWS="$RUN
g++-mingw-w64-x86-64
googletest
wine64
ninja-build
nsis
locales
"

# What each group is for, as the line before a long install says it.
packages=""
reasons=""
[ $# -gt 0 ] || set -- run
for group in "$@"; do
    case "$group" in
        run) packages="$packages $RUN" reason="building and running Kadrix" ;;
        test) packages="$packages $TEST" reason="the tests" ;;
        sanitize) packages="$packages $TEST" reason="the tests under the sanitizers" ;;
        bench) packages="$packages $TEST" reason="the benchmarks" ;;
        fuzz) packages="$packages $FUZZ" reason="fuzzing with clang" ;;
        windows) packages="$packages $WINDOWS" reason="the Windows build under Wine" ;;
        *)
            echo "install-deps.sh: no group \"$group\" (run, test, sanitize, bench, fuzz, windows)" >&2
            exit 2
            ;;
    esac
    reasons="${reasons:+$reasons, }$reason"
done

missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing the Debian packages for $reasons, with what they depend on (this takes a while):"
echo " $missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
