#!/usr/bin/env bash
# The Windows lane: installs what it needs, cross-builds the Windows edition as it ships
# (scripts/build-windows.sh: build/windows, without tests or test seams) and again with its
# tests (build/windows-tests), and runs under wine, through CTest, in a fresh wine prefix under
# build/windows-tests with one wineserver for the whole batch:
#   - the core and headless tests built for Windows (number reader, checked types, reply
#     parser, command codes, settings file, in-process unit, traffic log, the headless mode
#     end to end);
#   - the resources as the built .exe and .com carry them;
#   - whole headless runs against a simulated unit on a pseudo-terminal mapped to COM3,
#     COM10, COM11 (nothing there) and COM12 to COM18, compared with the Linux program's
#     runs, among them units that answer at once (whole, interleaved with the codes, one byte
#     at a time), four runs in one process, and a unit that goes away amid a run;
#   - a soak: 100 whole runs in the one prefix against units that answer at once, each as
#     the Linux program's, none crashed;
#   - a crash is a failure: the prefix has no debugger to take it;
#   - the windows on an X server (Xvfb): dialog, OK, main window, Start, success panel
#     (once more against a unit that answers at once, interleaved, one byte at a time),
#     with pictures in build/windows-tests/windows-pictures (CID_UPDATE_PICTURES=1 copies them to
#     docs/pictures);
#   - the port dialog at 150 % (144 dots per inch), drawn at that size by Qt;
#   - the packages as they ship: both Qt Serial Port patches with its source, the licence
#     texts, the console twin needing Qt Core only, no test seam in them;
#   - the installer: /S, a run of the installed program, settings in %APPDATA%, uninstall
#     (waited for as README.txt says, then /S alone); installed again into other folders (one
#     copy registered, no program file left) and by version, against the next version's
#     installer, which the lane repacks from the same program folder (makensis alone, about
#     4 s; the program is not rebuilt).
# The Linux programs the runs are compared with come from CID_HOST_BUILD (a native build
# tree with cid-setup and cid-unit-sim), else from build/windows-host.
# Arguments go to CTest: scripts/test-windows.sh -R installer runs the installer's checks only,
# after the same build and in the same fresh prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
. scripts/windows-wine-session.sh
started=$SECONDS
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES $CID_WINDOWS_BUILD_PACKAGES $CID_QT_MINGW_BUILD_PACKAGES \
    $CID_WINDOWS_TEST_PACKAGES

host=${CID_HOST_BUILD:-}
if [ -z "$host" ]; then
    host=$PWD/build/windows-host
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
        -DCID_TEST_SEAMS=ON -DCID_BUILD_BENCHMARKS=OFF >/dev/null # the tests' short waits
    cmake --build "$host" -j2 --target cid-setup cid-unit-sim
fi
host=$(cd "$host" && pwd)

# The Persian system locale wine takes its code page (1256) from.
locales=$PWD/build/windows-locales
[ -d "$locales/fa_IR.UTF-8" ] || { mkdir -p "$locales" && localedef -i fa_IR -f UTF-8 "$locales/fa_IR.UTF-8"; }

# What ships (build/windows), then the tests in a tree of their own (build/windows-tests): the
# same Release build with the test seams, whose package checks take the shipped zip and
# installer. Both trees are unity builds (a few sources compiled as one), as the sanitizer
# pass's and the Debian package's are: the Linux suite's tree compiles each source alone.
scripts/build-windows.sh
cid_qt_mingw # made already by build-windows.sh: sets CID_QT_MINGW
tests=build/windows-tests
"$CID_QT_MINGW/bin/qt-cmake" -G Ninja -S . -B "$tests" -DCMAKE_BUILD_TYPE=Release \
    -DCID_BUILD_BENCHMARKS=OFF -DCID_BUILD_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
    -DCID_SHIPPED_BUILD="$PWD/build/windows" -DCID_HOST_BUILD="$host" -DCID_WINE_LOCALES="$locales" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/wine >/dev/null
cmake --build "$tests" -j2
built=$SECONDS

# A fresh wine prefix, an X server with openbox, one wineserver for the batch.
cid_wine_session "$tests/wine"
prepared=$SECONDS

status=0
ctest --test-dir "$tests" --output-on-failure --timeout 300 -j2 "$@" || status=$?
if [ "${CID_UPDATE_PICTURES:-0}" = 1 ]; then
    cp "$tests"/windows-pictures/windows-*.png docs/pictures/
fi
echo "Windows lane: $((SECONDS - started)) s in all (set-up and build $((built - started)) s," \
    "wine prefix $((prepared - built)) s, tests $((SECONDS - prepared)) s)"
exit $status
