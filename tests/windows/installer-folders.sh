#!/usr/bin/env bash
# One installed copy, whichever folders a technician installs into, under wine with /S:
#   1. /S twice in a row: one Apps & features entry, the files replaced in place;
#   2. /S /D=C:\تست (a Persian folder): installed there, the program runs from it, and the
#      copy in Program Files is gone with its folder;
#   3. then /S /D=C:\other: the copy in C:\تست removed (a Setting.ini the operator left there
#      stays, alone), the one entry names C:\other;
#   4. the registered uninstaller, waited for as README.txt shows: no program file left
#      anywhere, no entry, no Start-menu entry; the operator's Setting.ini still in C:\تست.
#
# installer-folders.sh INSTALLER VERSION
set -euo pipefail
installer=$1
version=$2
: "${WINEPREFIX:?the wine prefix to run in}"
. "$(dirname "$0")/installer-helpers.sh"

drive="$WINEPREFIX/drive_c"
program_files="$drive/Program Files/cid-setup"
persian='C:\تست'
persian_unix="$drive/تست"
other='C:\other'
other_unix="$drive/other"
name='تنظیم پروتکل و بادریت نیوارو - Caller-ID Unit Setup'
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
work=$(mktemp -d)
cleanup() {
    # Whatever a failure left: the next check starts from no copy.
    rm -rf "$work" "$program_files" "$persian_unix" "$other_unix" "$shortcut"
    wine reg delete "$installer_key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
files_in() { (cd "$1" && find . -type f | sort); }
everything_in() { (cd "$1" && find . | sort | tr '\n' ' '); }
for folder in "$program_files" "$persian_unix" "$other_unix"; do
    [ ! -e "$folder" ] || fail "already there: $folder"
done
[ -z "$(installer_entry)" ] || fail "already installed: $(installer_entry)"

# 1. Twice in a row into Program Files: the second run puts back a file that was changed.
wine "$installer" /S || fail "the first installation ended with $?"
installed=$(files_in "$program_files")
[ "$(wc -l <<<"$installed")" -ge 14 ] || fail "installed only: $installed"
cp "$program_files/README.txt" "$work/README.txt"
echo changed >"$program_files/README.txt"
wine "$installer" /S || fail "the second installation ended with $?"
[ "$(files_in "$program_files")" = "$installed" ] || fail "installed again differently"
cmp -s "$program_files/README.txt" "$work/README.txt" || fail "README.txt not replaced"
[ "$(installer_entries)" = 1 ] || fail "$(installer_entries) entries in Apps & features"
echo "1. /S twice: $(wc -l <<<"$installed") files replaced in place, one entry"

# 2. Into a folder with a Persian name: the program runs from there, and the copy in Program
# Files is gone, its folder too.
wine "$installer" /S "/D=$persian" || fail "the installation into $persian ended with $?"
[ "$(files_in "$persian_unix")" = "$installed" ] || fail "installed in $persian differently"
entry=$(installer_entry)
[ "$(installer_value InstallLocation "$entry")" = 'C:\\تست' ] || fail "the entry: $entry"
said=$(wine "$persian\\cid-setup.com" --version 2>&1 | tr -d '\r') || fail "--version: $said"
[ "$said" = "cid-setup $version" ] || fail "--version said: $said"
set +e
wine "$persian\\cid-setup.com" --cli --simulate=lines=2 \
    >"$work/run.out" 2>"$work/run.err" </dev/null
status=$?
set -e
[ "$status" = 0 ] || fail "the run from $persian ended with $status: $(cat "$work/run.err")"
grep -qx 'outcome: success' "$work/run.out" || fail "no success panel: $(cat "$work/run.out")"
[ ! -e "$program_files" ] || fail "left in Program Files: $(everything_in "$program_files")"
echo "2. /S /D=$persian: installed there, --version and a simulated run work from it;" \
    "the copy in Program Files removed"

# 3. Into another folder while that copy is there: it goes, but for the operator's
# Setting.ini (a portable habit), and the one entry names the new folder.
printf '[Setting]\r\nCallerIDPort=7\r\n' >"$persian_unix/Setting.ini"
cp "$persian_unix/Setting.ini" "$work/Setting.ini"
wine "$installer" /S "/D=$other" || fail "the installation into $other ended with $?"
[ "$(files_in "$other_unix")" = "$installed" ] || fail "installed in $other differently"
[ "$(everything_in "$persian_unix")" = '. ./Setting.ini ' ] ||
    fail "left in $persian: $(everything_in "$persian_unix")"
cmp -s "$persian_unix/Setting.ini" "$work/Setting.ini" || fail "the operator's Setting.ini changed"
[ "$(installer_entries)" = 1 ] || fail "$(installer_entries) entries in Apps & features"
entry=$(installer_entry)
[ "$(installer_value InstallLocation "$entry")" = 'C:\\other' ] || fail "the entry: $entry"
[ -f "$shortcut" ] || fail "no Start-menu entry"
echo "3. /S /D=$other: the copy in $persian removed but for Setting.ini, one entry, for $other"

# 4. The registered copy uninstalled: no program file anywhere.
said=$(installer_uninstall_waited "$other")
[ "$said" = 'status 0' ] || fail "the waited-for uninstaller: $said"
[ ! -e "$other_unix" ] || fail "left in $other: $(everything_in "$other_unix")"
[ -z "$(installer_entry)" ] || fail "the Apps & features entry stayed"
[ ! -e "$shortcut" ] || fail "the Start-menu entry stayed"
left=$(find "$drive" -iname 'cid-setup.*' -o -iname 'Qt6*.dll' -o -iname 'uninstall.exe')
[ -z "$left" ] || fail "program files left: $left"
[ "$(everything_in "$persian_unix")" = '. ./Setting.ini ' ] ||
    fail "in $persian: $(everything_in "$persian_unix")"
cmp -s "$persian_unix/Setting.ini" "$work/Setting.ini" || fail "the operator's Setting.ini changed"
echo "4. uninstalled: no program file left, the operator's Setting.ini kept in $persian"
echo "PASS: one copy installed at a time"
