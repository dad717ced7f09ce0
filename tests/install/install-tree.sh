#!/bin/bash
# make install into a scratch DESTDIR, as a packager would run it: the files
# land under the prefix, and the desktop validators pass on them.
#
# usage: install-tree.sh BUILD-DIR APP-ID VERSION [HOMEPAGE]
set -u
here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR
. "$here/checks.sh"
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 BUILD-DIR APP-ID VERSION [HOMEPAGE]" >&2; exit 2; }
build=$1 id=$2 version=$3 homepage=${4-}

work=$(mktemp -d "${TMPDIR:-/tmp}/kadrix-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

prefix=/usr/local
echo "- make install with DESTDIR=$work/root and PREFIX=$prefix"
DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAILED: cmake --install"; exit 1; }
# Nothing lands outside DESTDIR/PREFIX.
stray=$(cd "$work/root" && find . -type f -not -path ".$prefix/*")
[ -z "$stray" ] || { echo "FAILED: files outside the prefix: $stray"; exit 1; }

echo "- the installed files"
check_files "$work/root$prefix" "$here/files.txt" || { echo FAILED; exit 1; }
echo "- validators and agreement of entry, metainfo, icons and program"
check_desktop_integration "$work/root$prefix" "$id" "$version" "$homepage" || { echo FAILED; exit 1; }
echo PASSED
