# Sourced by build-windows.sh, test-windows.sh, qt-mingw.sh and test.sh: the packages the Windows
# edition needs and the Qt for Windows it is built with.

# Cross-building and packaging the Windows edition.
CID_WINDOWS_BUILD_PACKAGES="cmake ninja-build g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools python3
  nsis xz-utils"
# Running it and its tests under wine: a Persian system locale, an X server, Tahoma.
CID_WINDOWS_TEST_PACKAGES="wine64 wine fonts-wine fonts-dejavu-core fonts-noto-core locales
  xvfb openbox xdotool imagemagick"
# Building Qt for Windows from toolchain/qt-mingw: Debian's qtbase source (apt-get source,
# dpkg-source, patch) and Wine's wintab headers.
CID_QT_MINGW_BUILD_PACKAGES="dpkg-dev patch ca-certificates libwine-dev"

# What the build of Qt for Windows depends on: the recipe, Qt Serial Port's source and its patch
# (their READMEs aside), and the Debian packages whose version decides what is built (qtbase's
# source is the host tools' own; the cross compiler; the wintab headers).
cid_qt_mingw_key() {
    {
        (cd toolchain/qt-mingw && find . -type f ! -name '*.md' -print0 | sort -z | xargs -0 sha256sum)
        (cd third_party/qtserialport &&
            find . -type f ! -name '*.md' -print0 | sort -z | xargs -0 sha256sum)
        dpkg-query -W -f='${Package} ${Version}\n' qt6-base-dev-tools g++-mingw-w64-x86-64-posix \
            libwine-dev
    } | sha256sum | cut -c1-16
}

# Sets CID_QT_MINGW to the Qt for Windows prefix. CID_QT_MINGW_ARCHIVE names an archive of one,
# unpacked into build/windows-toolchain (once per archive). Otherwise it is built from the
# recipe once, into a cache outside the clone (CID_CACHE_DIR, else ~/.cache/cid-setup), kept
# by the recipe's key: every later clone on the machine takes it as it is, and a changed recipe
# builds anew. A folder is taken only when its build ended well (its "complete" file); two
# builds of one key at once wait for each other.
cid_qt_mingw() {
    if [ -n "${CID_QT_MINGW_ARCHIVE:-}" ]; then
        cid_unpack_qt_mingw "$CID_QT_MINGW_ARCHIVE"
        return
    fi
    local cache key folder started status=0
    cache=${CID_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/cid-setup}
    key=$(cid_qt_mingw_key)
    folder=$cache/qt-mingw-$key
    CID_QT_MINGW=$folder/qt6-mingw64
    if [ -f "$folder/complete" ]; then
        echo "Qt for Windows: built already, $CID_QT_MINGW"
        return 0
    fi
    mkdir -p "$cache"
    exec {lock}>"$folder.lock"
    flock "$lock"
    if [ ! -f "$folder/complete" ]; then
        started=$SECONDS
        echo "Qt for Windows: none in the cache for this recipe (key $key); building it"
        rm -rf "$folder"
        toolchain/qt-mingw/build.sh "$CID_QT_MINGW" "$folder/scratch" || status=$?
        if [ "$status" = 0 ]; then
            mv "$folder/scratch/logs" "$folder/logs"
            rm -rf "$folder/scratch"
            echo "$key built in $((SECONDS - started)) s on $(date -u +%F)" >"$folder/complete"
        fi
    else
        echo "Qt for Windows: built meanwhile by another run, $CID_QT_MINGW"
    fi
    exec {lock}>&-
    return "$status"
}

# Unpacks the archive into build/windows-toolchain (once per archive) and sets CID_QT_MINGW
# to the Qt prefix in it.
cid_unpack_qt_mingw() {
    local archive=$1 stamp
    [ -f "$archive" ] || {
        echo "cid-setup: CID_QT_MINGW_ARCHIVE names no file: $archive" >&2
        return 1
    }
    CID_QT_MINGW=$PWD/build/windows-toolchain/qt6-mingw64
    stamp="$archive $(stat -c '%s %Y' "$archive")"
    if [ "$(cat build/windows-toolchain/unpacked-from 2>/dev/null)" != "$stamp" ]; then
        rm -rf build/windows-toolchain
        mkdir -p build/windows-toolchain
        tar -xJf "$archive" -C build/windows-toolchain
        echo "$stamp" >build/windows-toolchain/unpacked-from
    fi
}
