#!/bin/sh
# make test-windows: everything make windows builds, then, under Wine in a
# private Wine prefix that is thrown away, every test that needs no X server
# tool (the engine, the settings on the registry, the windows on Qt's
# offscreen platform, the mail link) and the end-to-end run of the real
# Kadrix.exe and its installer on a private X server.
# usage: scripts/test-windows.sh [BUILD-DIR [JOBS [NATIVE-BUILD-DIR]]]
set -eu

build=${1:-build-windows}
jobs=${2:-2}
native=${3:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
wine_dir=/usr/lib/wine

"$here/scripts/windows.sh" "$build" "$jobs"
# The end-to-end run grabs the screen with a tool of the Linux build.
cmake --build "$native" --target x11shot >/dev/null

prefix=$(mktemp -d -t kadrix-wine.XXXXXX)
cleanup() {
    WINEPREFIX="$prefix" "$wine_dir/wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: the tests need neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The test programs load Qt's and the compiler's DLLs from where they are.
qt_bin=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1\/bin/p' "$build/CMakeCache.txt")
dll_dirs=$(sed -n 's/^KADRIX_WINDOWS_DLL_DIRS:INTERNAL=//p' "$build/CMakeCache.txt")
winepath=
for d in $qt_bin $(echo "$dll_dirs" | tr ';' ' '); do
    winepath="$winepath${winepath:+;}Z:$(echo "$d" | tr / '\\')"
done
export WINEPATH="$winepath"
# A new prefix takes seconds to set up: done once, before any test runs.
"$wine_dir/wine64" wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure

"$here/tests/e2e/windows.sh" "$build" "$native/tests/e2e/x11shot"
