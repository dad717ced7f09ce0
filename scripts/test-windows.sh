#!/bin/sh
# Cross-builds the parts of Kadrix that need no Qt (the engine, the mail
# link's start of the browser) and their tests for Windows with MinGW-w64,
# and runs the tests under Wine in a private Wine prefix that is thrown away.
# usage: scripts/test-windows.sh [BUILD-DIR [JOBS]]
set -eu

build=${1:-build-windows}
jobs=${2:-2}
wine_dir=/usr/lib/wine
gtest_source=/usr/src/googletest

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRIX_QT=OFF -DKADRIX_GTEST_SOURCE="$gtest_source" >/dev/null
cmake --build "$build" -j "$jobs"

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
# A new prefix takes seconds to set up: done once, before any test runs.
"$wine_dir/wine64" wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure
