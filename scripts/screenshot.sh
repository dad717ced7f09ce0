#!/bin/bash
# Renews docs/screenshot.png: the built program on a private Xvfb, playing a
# few Russian lines opened through File > Open, as a user would see it.
#
# usage: scripts/screenshot.sh [BUILD-DIR]   (make screenshot)
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac
KADRIX=$build/app/Kadrix
X11SHOT=$build/tools/x11/x11shot
output=$root/docs/screenshot.png

for tool in "$KADRIX" "$X11SHOT"; do
    if [ ! -x "$tool" ]; then
        echo "$tool is missing: run 'make build' first" >&2
        exit 1
    fi
done

# shellcheck source-path=SCRIPTDIR/../scripts
. "$root/scripts/x11session.sh"

session_traps
session_start screenshot

text=$SESSION_DIR/demo.txt
cat >"$text" <<'EOF'
Каждая строка сменяет предыдущую
Это очень простая программа
Пробел ставит показ на паузу
Клавиши «+» и «-» меняют темп
EOF

kadrix_start "$KADRIX"
wait_title "$MAIN_WINDOW" "Kadrix: "
settled_caption_shot "$SESSION_DIR/shots/empty.png"

session_step "opening the demo text"
open_through_dialog "$text"
wait_title "$MAIN_WINDOW" "Kadrix: $text"
# The pointer rests where the Open item was; keep it off the menu bar.
x xdotool mousemove 1000 750 || session_fail "xdotool cannot move the pointer"

session_step "waiting for the first line"
next_caption_shot "$SESSION_DIR/shots/empty.png" "$SESSION_DIR/shots/line.png"
shot "$SESSION_DIR/shots/window.png" "$MAIN_WINDOW"
mkdir -p "$(dirname "$output")" || session_fail "cannot make $(dirname "$output")"
cp "$SESSION_DIR/shots/window.png" "$output" || session_fail "cannot write $output"

session_step "leaving through File > Exit"
exit_through_menu

echo "Saved $output"
