#!/usr/bin/env bash
# Builds Qt 6.4.2 for Windows (x86_64, mingw-w64 g++ 12 with posix threads) from this folder's
# recipe, on Debian 12, into PREFIX:
#
#   toolchain/qt-mingw/build.sh PREFIX WORK
#
# qtbase is Debian's own qt6-base source (the version of the host tools moc, rcc and uic, which
# the cross build uses), fetched with apt-get source through a sources list of this script's
# own, made from the machine's Debian mirrors (the machine's apt setup is left alone); Debian's
# patches are applied as dpkg-source unpacks it. Qt Serial Port is upstream's v6.4.2 source,
# carried in third_party/qtserialport with its licences and upstream's fix for QTBUG-108450,
# and gets our wine read path (qtserialport-wine-read.patch) first, that fix second.
# WORK holds the sources, the build trees and a log per step; a failed step is named with its
# log. PREFIX is written in place (Qt's CMake files name it): the caller decides when it is whole
# (scripts/windows-toolchain.sh marks it so only after this script has ended well).
set -euo pipefail
recipe=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$recipe/../.." && pwd)
prefix=${1:?usage: build.sh PREFIX WORK}
work=${2:?usage: build.sh PREFIX WORK}
jobs=${CID_QT_JOBS:-2}
serialport_source=$root/third_party/qtserialport

mkdir -p "$work/logs"
logs=$(cd "$work/logs" && pwd)
started=$SECONDS
# step NAME COMMAND...: runs one step with its output in its own log, prints a line with its
# time, and on failure names the step and its log, with the log's last lines.
step() {
    local name=$1 log="$logs/$1.log" at=$SECONDS
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "build-qt-mingw: step '$name' failed after $((SECONDS - at)) s; its log: $log" >&2
        tail -n 25 "$log" >&2
        return 1
    fi
    echo "build-qt-mingw: $((SECONDS - at)) s: $name"
}

# The machine's Debian mirrors, as deb-src lines for a sources list of our own.
# shellcheck disable=SC2016 # apt's own $(FIELD) names, not the shell's
debian_source_lines() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
        sort -u | while read -r uri release component; do
            case $release in bookworm | bookworm-updates | bookworm-security | bookworm/updates) ;;
            *) continue ;;
            esac
            echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $release $component"
        done
}

fetch_qtbase() {
    local version apt_dir
    version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)
    case $version in 6.4.2+*) ;; *)
        echo "the host tools are Qt $version, not 6.4.2"
        return 1
        ;;
    esac
    apt_dir=$work/apt
    rm -rf "$apt_dir" "$work/src"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
    debian_source_lines >"$apt_dir/sources.list"
    cat "$apt_dir/sources.list"
    [ -s "$apt_dir/sources.list" ] || {
        echo "no Debian 12 mirror in the machine's apt sources"
        return 1
    }
    local options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/none" -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    apt-get "${options[@]}" update
    # apt-get source checks the tarballs against the .dsc it fetched, and the .dsc against the
    # mirror's signed index.
    (cd "$work/src" && apt-get "${options[@]}" source "qt6-base=$version")
    echo "qt6-base $version"
}

# Debian's +dfsg tarball drops src/3rdparty/wintab, which the windows platform plugin includes:
# Wine's LGPL headers from Debian's libwine-dev, with the wrapper that defines what they take
# from the rest of Wine.
add_wintab() {
    local wine_headers=/usr/include/wine/wine/windows
    mkdir -p "$qtbase/src/3rdparty/wintab"
    cp "$wine_headers/wintab.h" "$qtbase/src/3rdparty/wintab/wine_wintab.h"
    cp "$wine_headers/pktdef.h" "$qtbase/src/3rdparty/wintab/pktdef.h"
    cp "$recipe/wintab.h" "$qtbase/src/3rdparty/wintab/wintab.h"
}

configure_qtbase() {
    rm -rf "$work/build-qtbase"
    mkdir -p "$work/build-qtbase"
    cd "$work/build-qtbase"
    "$qtbase/configure" -prefix "$prefix" -release -shared \
        -xplatform win32-g++ -qt-host-path /usr -nomake tests -nomake examples \
        -no-opengl -no-dbus -no-icu -no-pkg-config -no-zstd \
        -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
        -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml \
        -no-feature-vulkan -no-feature-androiddeployqt \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64-posix.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

# Qt Serial Port as released, the wine read path, then upstream's fix for QTBUG-108450.
unpack_serialport() {
    rm -rf "$work/src/qtserialport-6.4.2"
    tar -xJf "$serialport_source/qtserialport-6.4.2-upstream-v6.4.2.tar.xz" -C "$work/src"
    patch -d "$work/src/qtserialport-6.4.2" -p1 --forward <"$recipe/qtserialport-wine-read.patch"
    patch -d "$work/src/qtserialport-6.4.2" -p1 --forward \
        <"$serialport_source/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch"
}

configure_serialport() {
    rm -rf "$work/build-qtserialport"
    mkdir -p "$work/build-qtserialport"
    cd "$work/build-qtserialport"
    "$prefix/bin/qt-configure-module" "$work/src/qtserialport-6.4.2" \
        -- -G Ninja -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
}

# What the Windows packages take from the Qt folder beside the libraries: Qt's licences, the
# copyright file of Debian's qtbase source (the licences of the code Qt brings), and Qt Serial
# Port's source with both patches, as the archive this recipe replaces laid them out.
finish() {
    find "$prefix" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
    x86_64-w64-mingw32-strip "$prefix/bin/Qt6SerialPort.dll"
    cp "$recipe/deploy-mingw-app.py" "$prefix/"
    rm -rf "$prefix/LICENSES" "$prefix/BUILD-INFO"
    cp -a "$qtbase/LICENSES" "$prefix/LICENSES"
    mkdir -p "$prefix/BUILD-INFO/sources"
    cp "$qtbase/debian/copyright" "$prefix/BUILD-INFO/qtbase-debian-copyright"
    cp "$serialport_source/qtserialport-6.4.2-upstream-v6.4.2.tar.xz" "$prefix/BUILD-INFO/sources/"
    cp "$recipe/qtserialport-wine-read.patch" \
        "$prefix/BUILD-INFO/qtserialport-6.4.2-wine-read-without-WaitCommEvent.patch"
    cp "$serialport_source/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch" "$prefix/BUILD-INFO/"
}

echo "build-qt-mingw: building Qt 6.4.2 for Windows into $prefix (logs in $logs)"
rm -rf "$prefix"
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
cp "$recipe/mingw-w64-x86_64-posix.cmake" "$prefix/"
step fetch-qtbase fetch_qtbase
qtbase=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
[ -n "$qtbase" ] || {
    echo "build-qt-mingw: apt-get source unpacked no qt6-base folder in $work/src" >&2
    exit 1
}
step add-wintab add_wintab
step configure-qtbase configure_qtbase
step build-qtbase ninja -C "$work/build-qtbase" -j "$jobs"
step install-qtbase cmake --install "$work/build-qtbase"
step unpack-qtserialport unpack_serialport
step configure-qtserialport configure_serialport
step build-qtserialport ninja -C "$work/build-qtserialport" -j "$jobs"
step install-qtserialport cmake --install "$work/build-qtserialport"
step finish finish
echo "build-qt-mingw: Qt for Windows built in $((SECONDS - started)) s"
