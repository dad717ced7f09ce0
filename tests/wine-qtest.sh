#!/bin/sh
# Runs a Qt Test program under Wine. Its log reaches no pipe there, so it is
# written to a file and printed from that.
# usage: tests/wine-qtest.sh WINE PROGRAM.exe [ARGS...]
wine=$1
program=$2
shift 2
log=$(mktemp -t kadrix-qtest.XXXXXX) || exit 1
trap 'rm -f "$log"' EXIT
"$wine" "$program" -o "$(winepath -w "$log" 2>/dev/null || echo "Z:$log"),txt" "$@"
status=$?
cat "$log"
exit $status
