#!/bin/sh
# make test-windows: everything make windows builds, then, under Wine in a
# private Wine prefix that is thrown away, every test that needs no X server
# tool (the engine, the settings on the registry, the windows on Qt's
# offscreen platform, the mail link) and the end-to-end runs of the real
# Kadrix.exe, its zip and its installer on a private X server.
#
# Wine takes the ANSI code page of the Windows it plays from the locale:
# en_US gives an English Windows' (1252, no Cyrillic), ru_RU a Russian one's
# (1251, no "é"). Everything runs in the first; the engine, the settings and
# the file names end to end in the second as well. The two locales are made
# here into the build folder (LOCPATH), which leaves the system's as they are.
# usage: scripts/test-windows.sh [BUILD-DIR [JOBS [NATIVE-BUILD-DIR]]]
set -eu

build=${1:-build-windows}
jobs=${2:-2}
native=${3:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR
. "$here/scripts/wine.sh"

"$here/scripts/windows.sh" "$build" "$jobs"
# The end-to-end runs grab the screen and drag files with tools of the Linux
# build.
cmake --build "$native" --target x11shot x11drag >/dev/null

locales=$(cd "$build" && pwd)/locales
mkdir -p "$locales"
for locale in en_US ru_RU; do
    [ -f "$locales/$locale.UTF-8/LC_CTYPE" ] || localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" || {
        echo "test-windows.sh: cannot make the locale $locale.UTF-8 (Debian's package locales has its sources)" >&2
        exit 1
    }
done
export LOCPATH="$locales"

prefix=$(mktemp -d -t kadrix-wine.XXXXXX)
cleanup() {
    WINEPREFIX="$prefix" "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wine_use_prefix "$prefix"
export LC_ALL=en_US.UTF-8
# The test programs load Qt's and the compiler's DLLs from where they are.
qt_bin=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1\/bin/p' "$build/CMakeCache.txt")
dll_dirs=$(sed -n 's/^KADRIX_WINDOWS_DLL_DIRS:INTERNAL=//p' "$build/CMakeCache.txt")
winepath=
for d in $qt_bin $(echo "$dll_dirs" | tr ';' ' '); do
    winepath="$winepath${winepath:+;}Z:$(echo "$d" | tr / '\\')"
done
export WINEPATH="$winepath"
# A new prefix takes seconds to set up: done once, before any test runs.
"$WINE" wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure
# A new locale takes a new Wine server.
"$WINESERVER" -k 2>/dev/null || true
echo "The engine and the settings again, with the ANSI code page of a Russian Windows:"
LC_ALL=ru_RU.UTF-8 ctest --test-dir "$build" --output-on-failure -R '^(engine|settings)_tests$'

"$here/tests/e2e/windows.sh" "$build" "$native/tools/x11/x11shot"
for locale in en_US ru_RU; do
    LC_ALL=$locale.UTF-8 "$here/tests/e2e/windows-names.sh" "$build" "$native/tools/x11/x11shot" \
        "$native/tools/x11/x11drag"
done
