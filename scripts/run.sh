#!/bin/sh
# Starts the program that `make run` built.
set -eu
build_dir=${1:-build}
if [ ! -x "$build_dir/app/Kadrix" ]; then
    echo "Kadrix is not built in $build_dir: run 'make run' and look at its errors." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Kadrix needs a graphical session: no DISPLAY or WAYLAND_DISPLAY is set." >&2
    exit 1
fi
exec "$build_dir/app/Kadrix"
