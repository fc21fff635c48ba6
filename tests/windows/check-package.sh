#!/usr/bin/env bash
# The portable zip as a user gets it: the changed Qt Serial Port ships with its source and both
# of its patches, byte for byte as the Qt build applied them, and THIRD-PARTY.txt names each
# with where it applies; the texts that are not plain ASCII start with a UTF-8 byte order mark
# (Notepad then shows them right); the console twin needs Qt Core (and Qt Serial Port) only, no
# Qt Gui or Widgets, while the windowed program has them; no test seam is in it (the name of the
# variable the tests' waits come from is in none of its files, as bytes or as UTF-16).
#
# check-package.sh PORTABLE_ZIP QT_PREFIX OBJDUMP
set -euo pipefail
zip=$1
qt=$2
objdump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work"
package=$(ls -d "$work"/cid-setup-*/)
source=$package/LICENSES/source

cmp -s "$source/qtserialport-6.4.2.tar.xz" \
    "$qt/BUILD-INFO/sources/qtserialport-6.4.2-upstream-v6.4.2.tar.xz" ||
    fail "LICENSES/source lacks the Qt Serial Port source as released"
cmp -s "$source/qtserialport-6.4.2-wine-read.patch" \
    "$qt/BUILD-INFO/qtserialport-6.4.2-wine-read-without-WaitCommEvent.patch" ||
    fail "LICENSES/source lacks the wine read patch as built"
cmp -s "$source/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch" \
    "$qt/BUILD-INFO/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch" ||
    fail "LICENSES/source lacks the QTBUG-108450 patch as built"
third_party=$(tr -d '\r' <"$package/LICENSES/THIRD-PARTY.txt")
grep -qF 'source\qtserialport-6.4.2-wine-read.patch' <<<"$third_party" ||
    fail "THIRD-PARTY.txt does not name the wine read patch"
grep -qF 'source\qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch' <<<"$third_party" ||
    fail "THIRD-PARTY.txt does not name the QTBUG-108450 patch"
grep -qF 'Applies under wine only' <<<"$third_party" ||
    fail "THIRD-PARTY.txt does not say the wine read patch applies under wine only"
grep -qF 'Applies on every platform' <<<"$third_party" ||
    fail "THIRD-PARTY.txt does not say the QTBUG-108450 patch applies on every platform"

for text in README.txt LICENSES/Qt-third-party.txt LICENSES/mingw-runtime.txt; do
    [ "$(head -c 3 "$package/$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        fail "$text does not start with a UTF-8 byte order mark"
    [ "$(head -c 6 "$package/$text" | tail -c 3 | od -An -tx1 | tr -d ' ')" != efbbbf ] ||
        fail "$text has two byte order marks"
done

imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | sort; }
console=$(imports "$package/cid-setup.com")
windowed=$(imports "$package/cid-setup.exe")
for dll in Qt6Core.dll Qt6SerialPort.dll; do
    grep -qx "$dll" <<<"$console" || fail "cid-setup.com does not import $dll"
done
for dll in Qt6Gui.dll Qt6Widgets.dll; do
    grep -qx "$dll" <<<"$console" && fail "cid-setup.com imports $dll"
    grep -qx "$dll" <<<"$windowed" || fail "cid-setup.exe does not import $dll"
done

seam=CID_TEST_WAITS_MS
seam_utf16=$(printf '%s' "$seam" | sed 's/./&\\x00/g') # a pattern for grep -P: C\x00I\x00...
seamed=$(grep -rlaF -e "$seam" "$package"; grep -rlaP -e "$seam_utf16" "$package") || true
[ -z "$seamed" ] && [ -n "$seam_utf16" ] || fail "a test seam is in the package: $seamed"

[ "$failures" = 0 ] || exit 1
echo "PASS: Qt Serial Port source and both patches in LICENSES\\source, named in" \
    "THIRD-PARTY.txt; byte order marks; no test seam; cid-setup.com imports $(tr '\n' ' ' <<<"$console")"
