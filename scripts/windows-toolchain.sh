# Sourced by build-windows.sh and test-windows.sh: the packages the Windows edition needs and
# the Qt for Windows it is built with, unpacked from the team's toolchain archive.

# Cross-building and packaging the Windows edition.
CID_WINDOWS_BUILD_PACKAGES="cmake ninja-build g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools python3
  nsis xz-utils"
# Running it and its tests under wine: a Persian system locale, an X server, Tahoma.
CID_WINDOWS_TEST_PACKAGES="wine64 wine fonts-wine fonts-dejavu-core fonts-noto-core locales
  xvfb openbox xdotool imagemagick"

# The archive: CID_QT_MINGW_ARCHIVE, else the team's shared toolchains folder (beside the
# work tree, where CI lays it, or the shared folder of this workplace).
cid_qt_mingw_archive() {
    local name=qt6.4.2-mingw64-posix-gcc12-debian12.tar.xz
    local candidate
    for candidate in "${CID_QT_MINGW_ARCHIVE:-}" "$PWD/../shared/toolchains/$name" \
        "/work/shared/toolchains/$name"; do
        if [ -n "$candidate" ] && [ -f "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    echo "cid-setup: no $name (set CID_QT_MINGW_ARCHIVE)" >&2
    return 1
}

# Unpacks the archive into build/windows-toolchain (once per archive) and sets CID_QT_MINGW
# to the Qt prefix in it.
cid_unpack_qt_mingw() {
    local archive stamp
    archive=$(cid_qt_mingw_archive) || return 1
    CID_QT_MINGW=$PWD/build/windows-toolchain/qt6-mingw64
    stamp="$archive $(stat -c '%s %Y' "$archive")"
    if [ "$(cat build/windows-toolchain/unpacked-from 2>/dev/null)" != "$stamp" ]; then
        rm -rf build/windows-toolchain
        mkdir -p build/windows-toolchain
        tar -xJf "$archive" -C build/windows-toolchain
        echo "$stamp" >build/windows-toolchain/unpacked-from
    fi
}
