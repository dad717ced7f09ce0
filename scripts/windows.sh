#!/bin/sh
# make windows: Qt for Windows from Debian's source (cached, see
# build-qt-windows.sh), then Kadrix.exe and its tests against it, the folder
# that runs on Windows as it is, the installer and the zip.
# usage: scripts/windows.sh [BUILD-DIR [JOBS]]
set -eu

build=${1:-build-windows}
jobs=${2:-2}
here=$(cd "$(dirname "$0")/.." && pwd)

qt=$("$here/scripts/build-qt-windows.sh" "$jobs" | tail -n 1)

# The build runs one tool through Wine (the icon's converter), in a Wine
# prefix of the build folder's own.
# shellcheck source-path=SCRIPTDIR
. "$here/scripts/wine.sh"
mkdir -p "$build"
wine_use_prefix "$(cd "$build" && pwd)/wine-prefix"

cmake --no-warn-unused-cli -S "$here" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DKADRIX_MINGW_SHARED_RUNTIME=ON \
    -DKADRIX_WINE="$WINE" \
    -DCMAKE_BUILD_TYPE=Release \
    -DKADRIX_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$build" -j "$jobs"

# The folder to copy to a Windows machine, the installer of the same files
# and the zip of them.
rm -rf "$build/Kadrix"
cmake --install "$build" --prefix "$build/Kadrix" >/dev/null
(cd "$build" && cpack >/dev/null)
name=Kadrix-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-win64
echo "Kadrix for Windows: $build/Kadrix (runs as it is), $build/$name.exe (the installer) and $build/$name-portable.zip (the folder, zipped)"
