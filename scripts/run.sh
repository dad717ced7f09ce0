#!/bin/sh
# Starts the program that `make build` produced.
set -eu
build_dir=${1:-build}
if [ -x "$build_dir/app/Kadrix" ]; then
    exec "$build_dir/app/Kadrix"
fi
echo "Kadrix: the reading engine is built and tested; the window comes next." >&2
echo "Nothing to start yet: run 'make test' to see the engine at work." >&2
exit 1
