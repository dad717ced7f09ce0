# shellcheck shell=bash
# Busy loops, a load on chosen CPUs for the tests and the benchmarks that
# judge the program beside one: each a process of ours, stopped by its pid.
# Sourced by tests/e2e/frames.sh and bench/refreshes.sh.

BUSY_PIDS=()

# usage: start_busy_loops CPU...
# A busy loop pinned to each CPU named (a CPU named twice gets two).
start_busy_loops()
{
    local cpu
    for cpu in "$@"; do
        taskset -c "$cpu" sh -c 'while :; do :; done' &
        BUSY_PIDS+=("$!")
    done
}

stop_busy_loops()
{
    local pid
    for pid in "${BUSY_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    BUSY_PIDS=()
}
