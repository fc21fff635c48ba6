#!/usr/bin/env bash
# Prints what one whole configuration run costs (wall and CPU time, the program's real waits,
# the simulated unit in a process of its own) and how late the timed wait ends.
# Usage: bench/run-figures.sh [RUNS]   (builds a Release tree in build/bench)
set -euo pipefail
. "$(dirname "$0")/build-release.sh" bench_run_cost
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_run_cost" "${1:-3}" 2>/dev/null
