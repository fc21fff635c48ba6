#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the whole test suite: once as
# built; then the Debian package as operators install it (packaging/check-package.sh, from the
# package preset's tree, without tests or test seams); then once more under AddressSanitizer
# and UndefinedBehaviorSanitizer (build/asan, where a soak of 500 runs also checks for leaks);
# then the Windows edition under wine (scripts/test-windows.sh, which compares with the Linux
# programs built in build/test, and checks the zip and installer as they ship); and last the
# program against the kernel's own USB serial driver in a virtual machine
# (scripts/test-usb-vm.sh, with the programs of build/test). The Linux trees are
# CMakePresets.json's.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
# Each step prints how long it took, and the whole command its time at the end.
timed() {
    local started=$SECONDS
    "$@"
    echo "test.sh: $((SECONDS - started)) s: ${*:1:3}"
}
# shellcheck disable=SC2086
timed cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES
cmake --preset test >/dev/null
timed cmake --build --preset test
timed ctest --preset test
timed packaging/check-package.sh
cmake --preset asan >/dev/null
timed cmake --build --preset asan
timed ctest --preset asan
CID_HOST_BUILD=build/test timed scripts/test-windows.sh
CID_HOST_BUILD=build/test timed scripts/test-usb-vm.sh
echo "test.sh: the whole suite passed in $SECONDS s"
