#!/bin/sh
# Builds Qt for Windows (Core, Gui, Widgets, Test, the platform plugins and
# the Windows styles) with MinGW-w64 from Debian's source of the host's own
# Qt, and installs it into a cache outside every build folder. The cache is
# keyed by the source version, the patches and the options below, so a warm
# run only checks the key. Prints the installed Qt's prefix as its last line.
# Debian's source is built as it is, Debian's own patches applied: the one
# fault met on the way is avoided by an option below, not by a patch.
# usage: scripts/build-qt-windows.sh [JOBS]
set -eu

jobs=${1:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${KADRIX_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kadrix/qt-windows}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
toolchain=$here/cmake/mingw-w64-x86_64.cmake

# Only what Kadrix and its tests use. Network, SQL, XML, printing and
# OpenGL would triple the build for nothing; wintab is not in Debian's
# source (removed as non-free), so tablet events go too; the DirectWrite
# font engine needs direct2d, which MinGW's headers lack in part. Qt 6.4
# still turns directwrite3 on without direct2d, and the windows platform
# plugin then refers to a font database that Gui never compiled (an
# undefined reference to QWindowsDirectWriteFontDatabase when qwindows.dll
# links), so it is turned off too.
options="
-DCMAKE_BUILD_TYPE=Release
-DBUILD_SHARED_LIBS=ON
-DQT_BUILD_TESTS=OFF
-DQT_BUILD_EXAMPLES=OFF
-DQT_BUILD_BENCHMARKS=OFF
-DQT_QMAKE_TARGET_MKSPEC=win32-g++
-DKADRIX_MINGW_SHARED_RUNTIME=ON
-DINPUT_opengl=no
-DFEATURE_opengl=OFF
-DFEATURE_dbus=OFF
-DFEATURE_icu=OFF
-DFEATURE_openssl=OFF
-DFEATURE_zstd=OFF
-DFEATURE_system_zlib=OFF
-DFEATURE_system_png=OFF
-DFEATURE_system_jpeg=OFF
-DFEATURE_system_pcre2=OFF
-DFEATURE_system_harfbuzz=OFF
-DFEATURE_system_freetype=OFF
-DFEATURE_system_doubleconversion=OFF
-DFEATURE_sql=OFF
-DFEATURE_network=OFF
-DFEATURE_xml=OFF
-DFEATURE_concurrent=OFF
-DFEATURE_printsupport=OFF
-DFEATURE_tabletevent=OFF
-DFEATURE_vulkan=OFF
-DFEATURE_direct2d=OFF
-DFEATURE_directwrite3=OFF
-DFEATURE_jpeg=OFF
-DFEATURE_gif=OFF
"

key=$( { echo "$version"; echo "$options"; cat "$toolchain"; } | sha256sum | cut -c1-16)
prefix=$cache_root/$version-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache_root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
echo "Qt $version for Windows is not in $cache_root yet: fetching Debian's source and building it (about 40 minutes on two cores)." >&2
"$here/scripts/fetch-qt-source.sh" "$work" "$version"
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')

# shellcheck disable=SC2086
cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    $options >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; exit 1; }
# About a thousand steps, each with screens of Qt's own warnings: they go to
# a log, and a line a minute tells how far the build is.
log=$work/build.log
echo "Building Qt for Windows; its log: $log" >&2
cmake --build "$work/build" -j "$jobs" >"$log" 2>&1 &
builder=$!
ticks=0
while kill -0 "$builder" 2>/dev/null; do
    sleep 5
    ticks=$((ticks + 1))
    [ $((ticks % 12)) -eq 0 ] || continue
    step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 | tr -d '[]')
    [ -n "$step" ] && echo "  Qt for Windows: step $step" >&2
done
if ! wait "$builder"; then
    grep -B2 -A8 -m 5 'error' "$log" >&2 || tail -n 40 "$log" >&2
    exit 1
fi
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
