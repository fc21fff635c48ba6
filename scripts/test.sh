#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the whole test suite: once as
# built, then once more under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan,
# where a soak of 500 runs also checks for leaks), then the Windows edition under wine
# (scripts/test-windows.sh, which compares with the Linux programs built in build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 600 -j2
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCID_SANITIZE=ON \
    -DCID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure --timeout 600 -j2
CID_HOST_BUILD=build/test scripts/test-windows.sh
