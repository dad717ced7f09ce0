# shellcheck shell=bash
# Checks of an installed Kadrix tree, shared by the install and the package
# tests. Each prints what is wrong and returns non-zero.

# usage: check_files PREFIX-DIR EXPECTED-LIST
# The tree under PREFIX-DIR holds exactly the files of EXPECTED-LIST (paths
# relative to the prefix), with no more and none missing.
check_files()
{
    local found
    found=$(cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$found" != "$(cat "$2")" ]; then
        echo "installed files differ from the expected list (< expected, > installed):"
        diff <(cat "$2") <(printf '%s\n' "$found") | grep '^[<>]'
        return 1
    fi
}

# usage: png_size FILE -> "WIDTHxHEIGHT"
png_size()
{
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
    printf '%dx%d\n' "0x$(od -An -j16 -N4 -tx1 "$1" | tr -d ' \n')" "0x$(od -An -j20 -N4 -tx1 "$1" | tr -d ' \n')"
}

# usage: check_desktop_integration PREFIX-DIR APP-ID VERSION HOMEPAGE
# The freedesktop validators pass, pedantic ones included; the desktop entry,
# the metainfo, the icons and the program agree with one another; the
# metainfo names no address but HOMEPAGE's (none when it is empty).
check_desktop_integration()
{
    local prefix=$1 id=$2 version=$3 homepage=$4 failed=0
    local desktop=$prefix/share/applications/$id.desktop
    local metainfo=$prefix/share/metainfo/$id.metainfo.xml
    local man=$prefix/share/man/man1/Kadrix.1.gz

    desktop-file-validate "$desktop" || { echo "desktop-file-validate refuses $desktop"; failed=1; }
    # appstreamcli succeeds in spite of pedantic and informational hints: any
    # hint it prints counts.
    local target report
    for target in "validate $metainfo" "validate-tree $prefix"; do
        # shellcheck disable=SC2086 # the command and its argument
        if ! report=$(appstreamcli $target --pedantic --no-net 2>&1) || grep -q '^[EWIP]: ' <<<"$report"; then
            echo "appstreamcli ${target%% *} finds fault: $report"
            failed=1
        fi
    done

    # The desktop entry starts the installed program by name, with a file.
    grep -qx 'Exec=Kadrix %f' "$desktop" || { echo "Exec line is not 'Kadrix %f'"; failed=1; }
    [ -x "$prefix/bin/Kadrix" ] || { echo "no program $prefix/bin/Kadrix"; failed=1; }
    grep -qx 'MimeType=text/plain;' "$desktop" || { echo "no MimeType=text/plain;"; failed=1; }
    grep -qx "Icon=$id" "$desktop" || { echo "desktop entry names another icon than $id"; failed=1; }
    grep -q "^Comment\[ru\]=." "$desktop" || { echo "no Russian comment"; failed=1; }
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        { echo "metainfo launches another desktop entry than $id.desktop"; failed=1; }
    grep -q "<id>$id</id>" "$metainfo" || { echo "metainfo id is not $id"; failed=1; }
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
        { echo "metainfo has no release $version with a date"; failed=1; }
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
        { echo "metainfo names another licence than GPL-3.0-or-later"; failed=1; }
    local address
    while read -r address; do
        if [ -z "$homepage" ] || [[ $address != "$homepage"* ]]; then
            echo "metainfo names $address, not on the project page \"$homepage\""
            failed=1
        fi
    done < <(grep -o 'https\?://[^<"]*' "$metainfo")
    [ "$(png_size "$prefix/share/doc/kadrix/screenshot.png")" != "" ] || { echo "no screenshot shipped"; failed=1; }

    # The lowercase command and its manual page lead to Kadrix's.
    [ "$(readlink "$prefix/bin/kadrix")" = Kadrix ] || { echo "bin/kadrix is no link to Kadrix"; failed=1; }
    [ "$(readlink "$prefix/share/man/man1/kadrix.1.gz")" = Kadrix.1.gz ] ||
        { echo "man1/kadrix.1.gz is no link to Kadrix.1.gz"; failed=1; }

    # The licence, in the form Debian reads.
    local copyright=$prefix/share/doc/kadrix/copyright
    head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        { echo "$copyright is not in the machine-readable format"; failed=1; }
    grep -qx 'Copyright: [0-9]* Orvanta' "$copyright" || { echo "$copyright names no holder Orvanta"; failed=1; }
    [ "$(grep -cx 'License: GPL-3+' "$copyright")" -eq 2 ] || { echo "$copyright does not give GPL-3+"; failed=1; }

    # Each bitmap is as large as the folder it stands in says.
    local size png
    for size in 16 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
        [ "$(png_size "$png")" = "${size}x${size}" ] ||
            { echo "$png is not a ${size}x${size} PNG ($(png_size "$png"))"; failed=1; }
    done

    # man prints its formatter's complaints on stderr.
    local complaints
    complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)
    [ -z "$complaints" ] || { echo "the manual page has faults: $complaints"; failed=1; }
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q "Kadrix $version" ||
        { echo "the manual page does not show version $version"; failed=1; }

    return "$failed"
}
