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
# Usage: scripts/test.sh [quick|windows|usb|package|asan]: with a word, only the quick loop
# (the quick preset: the logic and window tests without real waits, and the tree's checks) or
# that one lane, each with only the packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
# Each step prints how long it took, and the whole command its time at the end.
# timed [NAME] COMMAND...: runs COMMAND and prints its time under NAME, the preset or lane the
# step is. A first word that is no command is the NAME; without one, the command's first words
# name the step (nice's own left out).
timed() {
    local name="" started=$SECONDS status=0
    if ! type -t "$1" >/dev/null; then
        name=$1
        shift
    fi
    "$@" || status=$?
    if [ -z "$name" ]; then
        [ "$1" != nice ] || shift 3
        name="${*:1:3}"
    fi
    echo "test.sh: $((SECONDS - started)) s: $name"
    return $status
}

# ---- One word: the quick loop, or one lane alone ----
if [ $# -gt 0 ]; then
    lane=$1
    [ $# -eq 1 ] || lane="$*"
    # shellcheck disable=SC2086
    case $lane in
    quick)
        timed packages cid_install_packages $CID_BUILD_PACKAGES $CID_QUICK_PACKAGES
        cmake --preset quick >/dev/null
        timed "build (preset quick)" nice cmake --build --preset quick -j "$(nproc)"
        timed "ctest (preset quick)" ctest --preset quick
        ;;
    windows | usb)
        # The lane compares with, or runs, the Linux programs of the test preset's tree.
        timed packages cid_install_packages $CID_BUILD_PACKAGES
        cmake --preset test >/dev/null
        targets=(cid-setup cid-unit-sim)
        [ "$lane" = windows ] || targets+=(tst_usbwindow)
        timed "build (preset test: ${targets[*]})" cmake --build --preset test --target "${targets[@]}"
        script=scripts/test-windows.sh
        [ "$lane" = windows ] || script=scripts/test-usb-vm.sh
        CID_HOST_BUILD=build/test timed "lane $lane" "$script"
        ;;
    package)
        timed packages cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES
        timed "lane package" packaging/check-package.sh
        ;;
    asan)
        timed packages cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES
        cmake --preset asan >/dev/null
        timed "build (preset asan)" cmake --build --preset asan
        timed "ctest (preset asan)" ctest --preset asan
        ;;
    *)
        echo "test.sh: no such lane: $lane" >&2
        echo "usage: scripts/test.sh [quick|windows|usb|package|asan]" >&2
        echo "  no word: the whole suite, as CI runs it; quick: the quick loop; else one lane" >&2
        exit 64
        ;;
    esac
    echo "test.sh: $lane passed in $SECONDS s"
    exit 0
fi

# ---- No word: the whole suite ----
# Every lane's packages at once: the last two lanes run side by side, and two apt-get at a
# time would find dpkg's lock taken.
# shellcheck disable=SC2086
timed packages cid_install_packages $CID_BUILD_PACKAGES $CID_TEST_PACKAGES $CID_WINDOWS_BUILD_PACKAGES \
    $CID_QT_MINGW_BUILD_PACKAGES $CID_WINDOWS_TEST_PACKAGES $CID_USB_VM_PACKAGES
cmake --preset test >/dev/null
timed "build (preset test)" cmake --build --preset test
timed "ctest (preset test)" ctest --preset test
timed "lane package" packaging/check-package.sh
cmake --preset asan >/dev/null
timed "build (preset asan)" cmake --build --preset asan
timed "ctest (preset asan)" ctest --preset asan
# Qt for Windows, from the cache or built there from toolchain/qt-mingw (about 27 minutes of
# two cores the first time on a machine), before the last two lanes, with both cores.
timed "Qt for Windows" scripts/qt-mingw.sh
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
CID_HOST_BUILD=build/test timed "lane windows" nice -n 10 scripts/test-windows.sh || windows_status=$?
usb_status=0
wait "$usb" || usb_status=$?
cat "$usb_log"
echo "test.sh: $((SECONDS - usb_started)) s: lane usb"
[ "$windows_status" = 0 ] || echo "test.sh: the Windows lane failed (status $windows_status)"
[ "$usb_status" = 0 ] || echo "test.sh: the USB serial lane failed (status $usb_status)"
[ "$windows_status" = 0 ] && [ "$usb_status" = 0 ] || exit 1
echo "test.sh: the whole suite passed in $SECONDS s"
