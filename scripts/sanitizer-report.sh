# shellcheck shell=bash
# What a sanitizer said, for a test's own failure message. Under make
# sanitize, a program that LeakSanitizer, AddressSanitizer or UBSan ended
# looks to its test like one that misbehaved ("the window did not close");
# the test says the sanitizer's first line instead, before its own words.
# Sourced by scripts/x11session.sh and tests/e2e/westonsession.sh.

# usage: sanitizer_report FILE...
# Prints the first line in which a sanitizer reports an error, without its
# "==PID==ERROR: ", and the file's name; fails when there is none.
sanitizer_report()
{
    local file line
    for file in "$@"; do
        [ -f "$file" ] || continue
        line=$(grep -a -m 1 -E '^==[0-9]+==ERROR: [A-Za-z]+Sanitizer|: runtime error: ' "$file") || continue
        printf '%s (%s)\n' "${line#==*==ERROR: }" "${file##*/}"
        return 0
    done
    return 1
}
