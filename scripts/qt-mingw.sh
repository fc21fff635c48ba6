#!/usr/bin/env bash
# Makes the Qt for Windows that the Windows edition is built with, once: from the recipe in
# toolchain/qt-mingw into the cache (~/.cache/cid-setup, or CID_CACHE_DIR), or from the archive
# CID_QT_MINGW_ARCHIVE names. Says where it is; a cache that holds it already is taken as it is.
# About 27 minutes of two quiet cores the first time (scripts/windows-toolchain.sh has the rules).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
# shellcheck disable=SC2086
cid_install_packages $CID_WINDOWS_BUILD_PACKAGES $CID_QT_MINGW_BUILD_PACKAGES
cid_qt_mingw
