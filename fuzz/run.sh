#!/bin/sh
# Builds the line source's fuzz target with clang into BUILD_DIR and fuzzes it
# for SECONDS, starting from the seed corpus beside this script. New inputs
# go into BUILD_DIR/corpus, a crashing one into BUILD_DIR/crash-*; the exit
# status is not 0 when something was found.
#
# usage: fuzz/run.sh [--skip-without-clang] BUILD_DIR SECONDS [libFuzzer options...]
#   --skip-without-clang   exit with 77 (a skipped test for CTest) when clang
#                          or its libFuzzer runtime is missing
set -eu

skip=""
if [ "${1:-}" = "--skip-without-clang" ]; then
    skip=1
    shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--skip-without-clang] BUILD_DIR SECONDS [options...]" >&2; exit 2; }
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
CXX=${FUZZ_CXX:-clang++}

missing() {
    if [ -n "$skip" ]; then
        echo "SKIPPED: $1"
        exit 77
    fi
    echo "fuzz: $1" >&2
    exit 1
}

command -v "$CXX" >/dev/null 2>&1 || missing "no $CXX"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
"$CXX" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null ||
    missing "$CXX cannot link -fsanitize=fuzzer (Debian: libclang-rt-dev of its version)"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
cmake --build "$build" -j "${JOBS:-2}"

mkdir -p "$build/corpus"
# -max_len covers several raw reads and lines longer than the buffer.
# A finding exits with 1, never with the 77 that means "skipped".
exec "$build/InFileFuzz" -max_total_time="$seconds" -max_len=2560 -print_final_stats=1 \
    -error_exitcode=1 -timeout_exitcode=1 \
    -artifact_prefix="$build/" "$@" "$build/corpus" "$here/corpus"
