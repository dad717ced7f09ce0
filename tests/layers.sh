#!/bin/bash
# Each folder's code sees only what it builds on: a header of a folder beside
# or above it, or Qt in a folder without Qt, is not even found. For one file
# of each folder, that file's own compile command (compile_commands.json) is
# run on a probe that includes one header; the headers it may use must
# compile, so that a refusal means the layers and not a broken probe.
#
# usage: layers.sh BUILD-DIR SOURCE-DIR
set -u

build=${1:?usage: layers.sh BUILD-DIR SOURCE-DIR}
source=$(cd "${2:?usage: layers.sh BUILD-DIR SOURCE-DIR}" && pwd)
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "FAILED: no $commands"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kadrix-layers.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The folder's file whose command stands for the folder's code, then the
# headers it may include (+) and those it must not find (-).
cases="
engine/InFile.cpp            +Charset.h +Error.h -FrameSchedule.h -SettingsStore.h -<QString>
frames/FrameSchedule.cpp     +SteadyClock.h -InFile.h -FrameTimer.h -<QObject>
frames/FrameTimer.cpp        +FrameSchedule.h +Error.h +<QWidget> -MainFormSrc.h -DesktopPlacement.h -GoToWeb.h -SettingsTable.h
settings/FormStorage.cpp     +InFile.h +SettingsTable.h -FrameTimer.h -DesktopPlacement.h -MainFormSrc.h -<QWidget>
placement/DesktopPlacement.cpp +FormStorage.h +<QWidget> -FrameTimer.h -GoToWeb.h -MainFormSrc.h -Application.h
maillink/GoToWebPosix.cpp    +GoToWeb.h -MainFormSrc.h -FrameTimer.h -DesktopPlacement.h -SettingsTable.h
ui/MainFormSrc.cpp           +FrameTimer.h +DesktopPlacement.h +GoToWeb.h +SettingsTable.h -Application.h -CommandLine.h
"

# usage: command_of FILE: the compile command of the source file FILE, as
# CMake wrote it, unescaped from JSON.
command_of()
{
    grep -F "\"command\": " "$commands" | grep -F -- "-c $source/$1\"" | head -n 1 |
        sed -e 's/^ *"command": "//' -e 's/",\{0,1\} *$//' -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g'
}

failures=0
while read -r file headers; do
    [ -n "$file" ] || continue
    command=$(command_of "$file")
    [ -n "$command" ] || { echo "FAILED: no compile command for $file"; failures=$((failures + 1)); continue; }
    directory=$(grep -F -B1 -- "-c $source/$file\"" "$commands" | sed -n 's/^ *"directory": "\(.*\)",$/\1/p' | head -n 1)
    for header in $headers; do
        want=${header:0:1}
        name=${header:1}
        case $name in "<"*) line="#include $name" ;; *) line="#include \"$name\"" ;; esac
        probe=$work/probe.cpp
        printf '%s\nint kadrixLayerProbe;\n' "$line" >"$probe"
        run=${command/ -c $source\/$file/ -c $probe}
        run=$(printf '%s' "$run" | sed -E "s# -o [^ ]+# -o $work/probe.o#")
        if (cd "${directory:-$build}" && eval "$run") >"$work/out" 2>&1; then
            built=+
        else
            built=-
            if [ "$want" = - ] && ! grep -q 'No such file or directory' "$work/out"; then
                echo "FAILED: $file with $name failed for another reason than a missing header:"
                sed 's/^/  /' "$work/out" | head -n 5
                failures=$((failures + 1))
                continue
            fi
        fi
        if [ "$built" = "$want" ]; then
            echo "ok: $file $([ "$want" = + ] && echo includes || echo "does not find") $name"
        else
            echo "FAILED: $file $([ "$want" = + ] && echo "cannot include" || echo "includes") $name"
            [ "$want" = + ] && sed 's/^/  /' "$work/out" | head -n 5
            failures=$((failures + 1))
        fi
    done
done <<<"$cases"

[ "$failures" -eq 0 ] || exit 1
echo "PASSED"
