#!/usr/bin/env bash
# Builds the Windows edition as it ships, on Debian 12 in one command: cross-compiles
# cid-setup.exe and its console twin cid-setup.com (Release, warnings are errors, no tests and no
# test seams), and packs the portable zip and the installer into
# build/windows/packaging/windows/. Arguments go to CMake. The Windows lane
# (scripts/test-windows.sh) checks these very files, and builds its tests in a tree of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
# shellcheck disable=SC2086
cid_install_packages $CID_WINDOWS_BUILD_PACKAGES $CID_QT_MINGW_BUILD_PACKAGES
cid_qt_mingw

"$CID_QT_MINGW/bin/qt-cmake" -G Ninja -S . -B build/windows -DCMAKE_BUILD_TYPE=Release \
    -DCID_BUILD_BENCHMARKS=OFF -DCID_BUILD_TESTS=OFF -DCID_TEST_SEAMS=OFF -DCMAKE_UNITY_BUILD=ON \
    "$@" >/dev/null
cmake --build build/windows -j2
cmake --build build/windows --target windows-package
echo "Windows edition:"
ls -1 build/windows/packaging/windows/cid-setup-*-windows-x64.zip \
    build/windows/packaging/windows/cid-setup-*-setup.exe
