#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs the whole test suite: once as
# built; then the Debian package as operators install it (packaging/check-package.sh, from the
# package preset's tree, without tests or test seams); then once more under AddressSanitizer
# and UndefinedBehaviorSanitizer (build/asan, where a soak of 500 runs also checks for leaks);
# then, side by side, the Windows edition under wine (scripts/test-windows.sh, which compares
# with the Linux programs built in build/test, and checks the zip and installer as they ship)
# and the program against the kernel's own USB serial driver in a virtual machine
# (scripts/test-usb-vm.sh, with the programs of build/test). The Linux trees are
# CMakePresets.json's.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
# Each step prints how long it took, and the whole command its time at the end.
timed() {
    local started=$SECONDS status=0
    "$@" || status=$?
    [ "$1" != nice ] || shift 3
    echo "test.sh: $((SECONDS - started)) s: ${*:1:3}"
    return $status
}
# Every lane's packages at once: the last two lanes run side by side, and two apt-get at a
# time would find dpkg's lock taken.
# shellcheck disable=SC2086
timed cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES $CID_WINDOWS_BUILD_PACKAGES \
    $CID_QT_MINGW_BUILD_PACKAGES $CID_WINDOWS_TEST_PACKAGES $CID_USB_VM_PACKAGES
cmake --preset test >/dev/null
timed cmake --build --preset test
timed ctest --preset test
timed packaging/check-package.sh
cmake --preset asan >/dev/null
timed cmake --build --preset asan
timed ctest --preset asan
# Qt for Windows, from the cache or built there from toolchain/qt-mingw (about 15 minutes the
# first time on a machine), before the last two lanes, with both cores.
timed scripts/qt-mingw.sh
# The last two lanes side by side: the USB lane's virtual machine keeps about half a core busy
# and the Windows lane's tests mostly wait on wine, so together they take little more than the
# longer of the two. The Windows lane runs at a lower priority, so that its build leaves the
# virtual machine the core it would have alone; the USB lane's output is shown when both have
# ended.
usb_log=$(mktemp)
usb_started=$SECONDS
CID_HOST_BUILD=build/test scripts/test-usb-vm.sh >"$usb_log" 2>&1 &
usb=$!
trap 'kill "$usb" 2>/dev/null || true; wait "$usb" 2>/dev/null || true; rm -f "$usb_log"' EXIT
windows_status=0
CID_HOST_BUILD=build/test timed nice -n 10 scripts/test-windows.sh || windows_status=$?
usb_status=0
wait "$usb" || usb_status=$?
cat "$usb_log"
echo "test.sh: $((SECONDS - usb_started)) s: scripts/test-usb-vm.sh"
[ "$windows_status" = 0 ] || echo "test.sh: the Windows lane failed (status $windows_status)"
[ "$usb_status" = 0 ] || echo "test.sh: the USB serial lane failed (status $usb_status)"
[ "$windows_status" = 0 ] && [ "$usb_status" = 0 ] || exit 1
echo "test.sh: the whole suite passed in $SECONDS s"
