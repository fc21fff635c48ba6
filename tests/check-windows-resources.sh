#!/usr/bin/env bash
# Compiles the Windows resource script with mingw-w64's windres and checks what it holds:
# the manifest (resource 1 of type 24) asking for common controls 6.0.0.0, icon group 1 with
# nine images, and the version record 1.0.0 (the project's version, as every other place
# shows it).
# Usage: check-windows-resources.sh WINDRES SCRIPT.rc
set -euo pipefail
windres=$1
script=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$windres" --preprocessor=cpp -i "$script" -o "$out/cid-setup.res" -O res
"$windres" -i "$out/cid-setup.res" -O rc -o "$out/back.rc"
"$windres" --preprocessor=cpp -i "$script" -o "$out/cid-setup.o" -O coff # what a build links
fail() { echo "check-windows-resources: $*"; exit 1; }
[ "$(grep -c 'RT_ICON \*/' "$out/back.rc")" -eq 9 ] || fail "the icon does not have nine images"
grep -q '^1 14 /\* RT_GROUP_ICON \*/' "$out/back.rc" || fail "no icon group 1"
grep -q '^1 24 /\* RT_MANIFEST \*/' "$out/back.rc" || fail "no manifest resource 1"
grep -q 'FILEVERSION 1, 0, 0, 0' "$out/back.rc" || fail "no version 1.0.0.0"
grep -q 'VALUE "FileVersion", "1.0.0"' "$out/back.rc" || fail "no file version text 1.0.0"
grep -q 'VALUE "ProductVersion", "1.0.0"' "$out/back.rc" || fail "no product version text 1.0.0"
manifest=$(dirname "$script")/cid-setup.manifest
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$manifest" ||
    fail "the manifest does not ask for common controls 6.0.0.0"
echo "Windows resources compile: manifest, icon group 1 with 9 images, version 1.0.0"
