#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds cid-setup and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF -DCID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target cid-setup cid-unit-sim
exec build/release/app/cid-setup "$@"
