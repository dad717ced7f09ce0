#!/bin/bash
# The Debian package, end to end: CPack builds it; lintian finds no error and
# no warning in it; its control fields and file list are checked; dpkg installs it into a throwaway root whose package
# list is this machine's, so its dependencies are checked against what is
# really installed; the installed program starts on a private X server
# through its lowercase link and shows its window; dpkg removes it and
# nothing is left.
#
# The machine's own dpkg database and /usr are never touched: tests of other
# builds may run on the same machine at the same time.
#
# usage: package.sh BUILD-DIR APP-ID VERSION PACKAGE-VERSION CONTACT-EMAIL X11SHOT-BINARY [HOMEPAGE]
set -u
here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR
. "$here/checks.sh"
# shellcheck source-path=SCRIPTDIR
. "$here/../../scripts/x11session.sh"

if [ $# -ne 6 ] && [ $# -ne 7 ]; then
    echo "usage: $0 BUILD-DIR APP-ID VERSION PACKAGE-VERSION CONTACT-EMAIL X11SHOT-BINARY [HOMEPAGE]" >&2
    exit 2
fi
build=$(realpath "$1") id=$2 version=$3 package_version=$4 contact=$5 homepage=${7-}
X11SHOT=$6

session_traps
session_start package
work=$SESSION_DIR

session_step "building the package with CPack"
# CPack runs make on the build folder; it must not join a make that runs us.
(unset MAKEFLAGS MFLAGS MAKELEVEL && cpack --config "$build/CPackConfig.cmake" -B "$work/out") \
    >"$work/cpack.log" 2>&1 || session_fail "cpack: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/out/kadrix_${package_version}_$arch.deb
[ -f "$deb" ] || session_fail "no $deb; CPack made: $(ls "$work/out")"

session_step "running lintian"
# Informational tags are shown too; these are the ones the build and the
# packing set out to avoid. The package's overrides say why each of theirs
# does not apply.
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    session_fail "lintian: $(cat "$work/lintian.log")"
avoided=$(grep -E '^[EWI]: .*(hardening-no-|binary-has-unneeded-section|no-copyright-file|no-changelog|native)' "$work/lintian.log")
[ -z "$avoided" ] || session_fail "lintian: $avoided"

session_step "checking the control fields"
field()
{
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = kadrix ] || session_fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$package_version" ] ||
    session_fail "Version is \"$(field Version)\", expected $package_version"
[[ $package_version == "$version"-* ]] || session_fail "the package version $package_version has no revision of $version"
[ "$(field Architecture)" = "$arch" ] || session_fail "Architecture is \"$(field Architecture)\""
[[ $(field Maintainer) == *"<$contact>" ]] || session_fail "Maintainer is \"$(field Maintainer)\", expected the address $contact"
[ -n "$(field Section)" ] || session_fail "no Section"
[ "$(dpkg-deb -I "$deb" | grep -c '^ Description: .')" -eq 1 ] || session_fail "no one-line description"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 3 ] || session_fail "no long description"
depends=$(field Depends)
# The libraries the program links, found by dpkg-shlibdeps; nothing for
# building.
names=$(printf '%s\n' "$depends" | tr ',|' '\n' | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libglib2.0-0 libxcb1 libxcb-present0 \
    libwayland-client0; do
    grep -qxF "$package" <<<"$names" || session_fail "Depends lacks $package: $depends"
done
[[ $depends != *-dev* ]] || session_fail "Depends names a development package: $depends"
dpkg-deb -I "$deb" >"$work/control.txt"

session_step "checking the file list"
dpkg-deb -c "$deb" >"$work/contents.txt" || session_fail "dpkg-deb -c fails"
listed=$(awk '$1 !~ /^d/ {print $6}' "$work/contents.txt" | sed 's|^\./usr/||' | LC_ALL=C sort)
# Those of make install, and the package's own changelog and lintian overrides.
expected=$(printf '%s\n' "$(cat "$here/files.txt")" share/doc/kadrix/changelog.Debian.gz share/lintian/overrides/kadrix |
    LC_ALL=C sort)
if [ "$listed" != "$expected" ]; then
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$listed") | grep '^[<>]' >&2
    session_fail "the package holds other files than expected (< expected, > in the package)"
fi
others=$(awk '$2 != "root/root"' "$work/contents.txt")
[ -z "$others" ] || session_fail "files not owned by root: $others"
mode=$(awk '$6 == "./usr/bin/Kadrix" {print $1}' "$work/contents.txt")
[ "$mode" = -rwxr-xr-x ] || session_fail "/usr/bin/Kadrix has the mode \"$mode\", not -rwxr-xr-x"

session_step "installing into a throwaway root"
root=$work/root
db=$root/var/lib/dpkg
mkdir -p "$db/info" "$db/updates" "$db/triggers" || session_fail "cannot make $db"
# This machine's package list, with empty file lists, stands in for a
# system: dependencies are checked against it and no trigger fires.
cp /var/lib/dpkg/status "$db/status" || session_fail "cannot read the machine's package list"
dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' | awk '$1 == "installed" {print $2 ".list"}' |
    (cd "$db/info" && xargs touch --) || session_fail "cannot fill $db/info"
rootdpkg()
{
    local extra=()
    [ "$(id -u)" -eq 0 ] || extra=(--force-not-root)
    dpkg --root="$root" --log="$work/dpkg.log" "${extra[@]}" "$@"
}
rootdpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || session_fail "dpkg -i: $(cat "$work/dpkg-install.log")"
[ "$(dpkg-query --root="$root" -W -f='${db:Status-Status}' kadrix)" = installed ] ||
    session_fail "dpkg does not list kadrix as installed"
printf '%s\n' "$expected" >"$work/files.txt"
check_files "$root/usr" "$work/files.txt" || session_fail "the installed files differ"
check_desktop_integration "$root/usr" "$id" "$version" "$homepage" >"$work/checks.log" 2>&1 ||
    session_fail "the installed tree: $(cat "$work/checks.log")"

[ "$("$root/usr/bin/Kadrix" --version)" = "Kadrix $version" ] || session_fail "the installed program is not version $version"
# Debug information stays in the build folder, which keeps it.
! readelf -S "$root/usr/bin/Kadrix" | grep -q '\.debug_' || session_fail "the installed program is not stripped"
readelf -S "$build/app/Kadrix" | grep -q '\.debug_info' || session_fail "the built program lost its debug information"
changelog=$(zcat "$root/usr/share/doc/kadrix/changelog.Debian.gz" | head -1)
[[ $changelog == "kadrix ($package_version) "* ]] || session_fail "the changelog begins \"$changelog\""

# As Debian users type it; the link keeps the settings of Kadrix.
kadrix_start "$root/usr/bin/kadrix"
wait_title "$MAIN_WINDOW" "Kadrix: "
session_step "leaving through File > Exit"
exit_through_menu
[ "$KADRIX_STATUS" -eq 0 ] || session_fail "Kadrix exited with status $KADRIX_STATUS"
# Named after the program file, as a run from the build folder.
[ -f "$XDG_CONFIG_HOME/Orvanta/Kadrix.conf" ] ||
    session_fail "no settings file Orvanta/Kadrix.conf: $(cd "$XDG_CONFIG_HOME" && find . -type f)"
[ ! -e "$XDG_CONFIG_HOME/Orvanta/kadrix.conf" ] || session_fail "the link made a settings file of its own, kadrix.conf"

session_step "removing the package"
rootdpkg -r kadrix >"$work/dpkg-remove.log" 2>&1 || session_fail "dpkg -r: $(cat "$work/dpkg-remove.log")"
left=$(cd "$root" && find . -not -path './var/lib/dpkg*' -type f)
[ -z "$left" ] || session_fail "files left after removal: $left"
[ "$(dpkg-query --root="$root" -W -f='${db:Status-Status}' kadrix 2>/dev/null)" != installed ] ||
    session_fail "kadrix is still listed as installed"

echo "PASSED"
