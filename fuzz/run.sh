#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and UndefinedBehavior-
# Sanitizer on) and runs each for a number of executions over its committed corpus.
# Usage: fuzz/run.sh [RUNS]   (default 1000000; new inputs go to build/fuzz/new-corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000000}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
# The libraries the targets take are built as a unity build (a few sources compiled as one),
# as in the sanitizer pass: about half the time.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCID_FUZZ=ON -DCID_BUILD_TESTS=OFF -DCID_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
for target in fuzz_reply_parser fuzz_number_reader fuzz_settings_reader; do
    corpus=fuzz/corpus/${target#fuzz_}
    cmake --build build/fuzz --target "$target"
    mkdir -p "build/fuzz/new-corpus/$target"
    log="build/fuzz/$target.log"
    status=0
    "build/fuzz/fuzz/$target" -runs="$runs" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/$target-" \
        "build/fuzz/new-corpus/$target" "$corpus" >"$log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|Done)' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -40 "$log"
        echo "$target found a fault (exit $status)"
        exit 1
    fi
done
