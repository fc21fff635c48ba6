#!/usr/bin/env bash
# Rebuilds the team's Qt for Windows (qt6.4.2-mingw64-posix-gcc12-debian12.tar.xz, which
# scripts/build-windows.sh unpacks) from source on Debian 12, in one command. About 15 minutes
# of two cores and 1.5 GB of disk; not part of the test command.
#
#   scripts/rebuild-qt-mingw.sh [--configure-only] [FROM]
#
# FROM is an existing archive, or a folder holding its unpacked qt6-mingw64/ (default: the
# archive the Windows build uses, CID_QT_MINGW_ARCHIVE or ../shared/toolchains/). Only its
# recipe is taken from it, never a built file:
#   BUILD-INFO/              the configure options (configure-*.sh), the two Qt Serial Port
#                            patches, the wintab headers Debian's qtbase source lacks, and
#                            qtserialport's 6.4.2 source (upstream tag v6.4.2; Debian's mirror
#                            serves no qt6-serialport source), which is found nowhere else here;
#   the files the team added to the Qt folder: mingw-w64-x86_64-posix.cmake (the toolchain
#   file), deploy-mingw-app.py, wine-env.sh, wine-test/, example/, LICENSES/, the README, and
#   bin/qmake (a wrapper that finds the folder wherever it is unpacked).
# qtbase is Debian's qt6-base source package, fetched with apt-get source from a deb-src list of
# its own (the machine's apt setup is left alone); dpkg-source applies Debian's patches.
#
# Works in build/qt-mingw/ and writes build/qt-mingw/qt6.4.2-mingw64-posix-gcc12-debian12.tar.xz;
# use it with CID_QT_MINGW_ARCHIVE=$PWD/build/qt-mingw/qt6.4.2-mingw64-posix-gcc12-debian12.tar.xz.
# --configure-only stops once qtbase is configured (a quick check that the recipe still holds).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh

stop_after_configure=false
if [ "${1:-}" = --configure-only ]; then
    stop_after_configure=true
    shift
fi
from=${1:-}
[ -n "$from" ] || from=$(cid_qt_mingw_archive)
from=$(realpath "$from")
name=qt6.4.2-mingw64-posix-gcc12-debian12.tar.xz
work=$PWD/build/qt-mingw
prefix=$work/qt6-mingw64
jobs=${CID_QT_JOBS:-2}
say() { echo "rebuild-qt-mingw: $*"; }

say "rebuilding Qt 6.4.2 for Windows in $work (about 15 minutes on two cores)"
# shellcheck disable=SC2086
cid_install_packages $CID_WINDOWS_BUILD_PACKAGES dpkg-dev patch ca-certificates

rm -rf "$work/recipe" "$work/src" "$work/build-qtbase" "$work/build-qtserialport" "$prefix"
mkdir -p "$work/recipe" "$work/src"

# The recipe: from the archive, or from an unpacked copy of it.
recipe_files=(BUILD-INFO README-qt6-mingw64.txt LICENSES deploy-mingw-app.py
    mingw-w64-x86_64-posix.cmake wine-env.sh wine-test example bin/qmake)
if [ -d "$from" ]; then
    [ -d "$from/qt6-mingw64" ] && from=$from/qt6-mingw64
    for file in "${recipe_files[@]}"; do
        mkdir -p "$work/recipe/$(dirname "$file")"
        cp -a "$from/$file" "$work/recipe/$file"
    done
else
    tar -xJf "$from" -C "$work/recipe" --strip-components=1 "${recipe_files[@]/#/qt6-mingw64/}"
fi
info=$work/recipe/BUILD-INFO
for file in configure-qtbase.sh qtserialport-6.4.2-wine-read-without-WaitCommEvent.patch \
    qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch qtbase-wintab-shim/wintab.h \
    sources/qtserialport-6.4.2-upstream-v6.4.2.tar.xz; do
    [ -f "$info/$file" ] || { say "BUILD-INFO/$file is missing in $from"; exit 1; }
done

# qtbase: the source of the Debian package whose host tools (moc, rcc, uic) the build uses.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)
case $version in 6.4.2+*) ;; *) say "the host tools are Qt $version, not 6.4.2"; exit 1 ;; esac
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian bookworm main" >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root -qq)
say "fetching Debian's qt6-base $version source"
apt-get "${apt_options[@]}" update
(cd "$work/src" && apt-get "${apt_options[@]}" source "qt6-base=$version" >/dev/null)
qtbase=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
# Debian's +dfsg tarball drops src/3rdparty/wintab, which the windows platform plugin includes:
# put back Wine's LGPL headers with the wrapper that defines what they take from Wine.
mkdir -p "$qtbase/src/3rdparty/wintab"
cp "$info"/qtbase-wintab-shim/*.h "$qtbase/src/3rdparty/wintab/"

# Configured as the archive's own was (BUILD-INFO/configure-qtbase.sh), for this prefix.
mkdir -p "$prefix" "$work/build-qtbase"
cp "$work/recipe/mingw-w64-x86_64-posix.cmake" "$prefix/"
say "configuring qtbase"
(cd "$work/build-qtbase" && nice -n 19 "$qtbase/configure" -prefix "$prefix" -release -shared \
    -xplatform win32-g++ -qt-host-path /usr -nomake tests -nomake examples \
    -no-opengl -no-dbus -no-icu -no-pkg-config -no-zstd \
    -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
    -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml \
    -no-feature-vulkan -no-feature-androiddeployqt \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64-posix.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure-qtbase.log" 2>&1) ||
    { tail -30 "$work/configure-qtbase.log"; exit 1; }
if $stop_after_configure; then
    say "qtbase configured (log: $work/configure-qtbase.log)"
    exit 0
fi
say "building qtbase (the long part)"
nice -n 19 ninja -C "$work/build-qtbase" -j "$jobs" >"$work/build-qtbase.log" 2>&1 ||
    { tail -30 "$work/build-qtbase.log"; exit 1; }
cmake --install "$work/build-qtbase" >/dev/null

# Qt Serial Port 6.4.2 with the wine read path and upstream's fix for QTBUG-108450, in that order.
say "building qtserialport"
tar -xJf "$info/sources/qtserialport-6.4.2-upstream-v6.4.2.tar.xz" -C "$work/src"
serialport=$(find "$work/src" -maxdepth 1 -type d -name 'qtserialport*' | head -1)
for patch in wine-read-without-WaitCommEvent QTBUG-108450-notifier-queue; do
    patch -d "$serialport" -p1 --forward <"$info/qtserialport-6.4.2-$patch.patch" >/dev/null
done
mkdir -p "$work/build-qtserialport"
(cd "$work/build-qtserialport" && nice -n 19 "$prefix/bin/qt-configure-module" "$serialport" \
    -- -G Ninja -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF >"$work/configure-qtserialport.log" 2>&1) ||
    { tail -30 "$work/configure-qtserialport.log"; exit 1; }
nice -n 19 ninja -C "$work/build-qtserialport" -j "$jobs" >"$work/build-qtserialport.log" 2>&1 ||
    { tail -30 "$work/build-qtserialport.log"; exit 1; }
cmake --install "$work/build-qtserialport" >/dev/null

# Relocatable, as the archive is: the toolchain file found beside the Qt folder, qmake through
# the wrapper that writes its qt.conf for wherever the folder lies; the DLLs stripped.
# shellcheck disable=SC2016 # the CMake variable stays as it is
sed -i 's#^set(__qt_initially_configured_toolchain_file ".*")#get_filename_component(__qt_initially_configured_toolchain_file\n                       "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64-x86_64-posix.cmake" ABSOLUTE)#' \
    "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
grep -q 'CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64' "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ||
    { say "qt.toolchain.cmake did not take the relocatable toolchain path"; exit 1; }
cp "$work/recipe/bin/qmake" "$prefix/bin/qmake"
find "$prefix" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
x86_64-w64-mingw32-strip "$prefix/bin/Qt6SerialPort.dll" # wholly, as BUILD-INFO/ says
for file in BUILD-INFO README-qt6-mingw64.txt LICENSES deploy-mingw-app.py wine-env.sh wine-test \
    example; do
    rm -rf "${prefix:?}/$file"
    cp -a "$work/recipe/$file" "$prefix/$file"
done

tar -cJf "$work/$name" -C "$work" qt6-mingw64
say "wrote $work/$name ($(stat -c %s "$work/$name") bytes, sha256 $(sha256sum "$work/$name" | cut -c1-16)...)"
say "use it with CID_QT_MINGW_ARCHIVE=$work/$name scripts/build-windows.sh"
