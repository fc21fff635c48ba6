#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds cid-setup and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/cid-setup "$@"
