#!/usr/bin/env bash
# Prints the reply parser's time for 1 MiB of each input shape and how it grows from 64 KiB
# to 1 MiB (a linear parser gives about 16; the goal is under 20, and 1 MiB under 10 ms).
# Usage: bench/parser-figures.sh   (builds a Release tree in build/bench)
set -euo pipefail
. "$(dirname "$0")/build-release.sh" bench_reply_parser
"$build/bench/bench_reply_parser" --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
awk -F, '
    /_median"?,/ {
        gsub(/"/, "", $1); split($1, name, "/"); size = name[2] + 0; sub(/_median/, "", size)
        t[name[1], size] = $3 + 0
        shapes[name[1]] = 1
    }
    END {
        printf "%-12s %14s %14s %10s\n", "input", "64 KiB (us)", "1 MiB (us)", "ratio"
        for (s in shapes) {
            small = t[s, 65536]; big = t[s, 1048576]
            printf "%-12s %14.1f %14.1f %10.1f\n", s, small, big, big / small
        }
    }'
