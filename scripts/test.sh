#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the whole test suite: once as
# built, then once more under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan,
# where a soak of 500 runs also checks for leaks), then the Windows edition under wine
# (scripts/test-windows.sh, which compares with the Linux programs built in build/test), and
# last the program against the kernel's own USB serial driver in a virtual machine
# (scripts/test-usb-vm.sh, with the programs of build/test). The Linux trees are
# CMakePresets.json's.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
CID_HOST_BUILD=build/test scripts/test-windows.sh
CID_HOST_BUILD=build/test scripts/test-usb-vm.sh
