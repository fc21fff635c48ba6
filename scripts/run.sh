#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds cid-setup and starts it; arguments go to the program.
# Builds only what it runs (the release preset's targets: the program, its window module and
# the simulated unit); everything it says itself goes to standard error, so the program's own
# output (--cli, --list-ports --json) stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/release/app/cid-setup ]; then
    echo "cid-setup: building what changed in build/release, then starting the program" >&2
else
    echo "cid-setup: building the program, its window module and the simulated unit in" \
        "build/release (once: about 1 to 2 minutes on two cores, longer on a busy machine)," \
        "then starting it" >&2
fi
. scripts/debian-packages.sh
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES >&2
cmake --preset release >/dev/null
cmake --build --preset release >&2
exec build/release/app/cid-setup "$@"
