#!/usr/bin/env bash
# Prints what one whole configuration run costs (wall and CPU time, real 3 s and 4 s waits,
# the simulated unit in a process of its own) and how late the timed wait ends.
# Usage: bench/run-figures.sh [RUNS]   (builds a Release tree in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
    -DCID_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_run_cost >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_run_cost" "${1:-3}" 2>/dev/null
