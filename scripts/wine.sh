# shellcheck shell=sh
# Wine as the Windows build and its tests run it. Sourced by
# scripts/windows.sh, scripts/test-windows.sh and tests/e2e/winesession.sh.

# Debian keeps Wine's programs off PATH.
# shellcheck disable=SC2034 # for the scripts that source this one
WINE_DIR=/usr/lib/wine
# shellcheck disable=SC2034
WINE=$WINE_DIR/wine64
# shellcheck disable=SC2034
WINESERVER=$WINE_DIR/wineserver

# usage: wine_use_prefix PREFIX
# Runs Wine in the 64-bit prefix PREFIX, never the user's ~/.wine, and
# quietly; with no Mono and no Gecko, which nothing here needs and whose
# installers would ask.
wine_use_prefix()
{
    export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}
