#!/bin/sh
# Installs every Debian package that building, running and testing Kadrix needs.
# It only calls apt-get when something is missing, so repeated runs cost nothing.
set -eu

PACKAGES="
cmake
make
g++
pkg-config
libgtest-dev
libgmock-dev
qt6-base-dev
qt6-base-dev-tools
qt6-qpa-plugins
qt6-translations-l10n
libgl-dev
libglib2.0-dev
fonts-dejavu-core
xvfb
xauth
xdotool
x11-utils
openbox
xfwm4
xfconf
dbus-daemon
marco
mate-settings-daemon-common
fluxbox
weston
xwayland
qt6-wayland
clang
libclang-rt-14-dev
g++-mingw-w64-x86-64
googletest
wine64
desktop-file-utils
man-db
appstream
dpkg-dev
librsvg2-bin
libxcb-damage0-dev
libxcb1-dev
"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
