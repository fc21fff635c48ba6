#!/usr/bin/env bash
# The installer's rule for versions under wine, with this version's installer and a newer one
# (the same program repacked under the next version), the operator's port remembered in
# %APPDATA%\cid-setup\Setting.ini throughout:
#   - the newer over the older, /S: upgraded in place, the settings kept;
#   - the older over the newer, /S: refused with status 2, nothing changed;
#   - the older over the newer by hand (in English, on the X server): it asks first; No ends it
#     with nothing changed; Yes removes the newer copy and installs the older, the settings kept;
#   - the same version again, /S: reinstalled in place, the entry saying NoRepair.
# A picture of the folder page that names the installed copy goes to PICTURES.
#
# installer-versions.sh INSTALLER VERSION NEWER_INSTALLER NEWER_VERSION PICTURES
set -euo pipefail
older=$1
older_version=$2
newer=$3
newer_version=$4
pictures=$5
: "${WINEPREFIX:?the wine prefix to run in}"
here=$(dirname "$0")
. "$here/x-session.sh"
. "$here/installer-helpers.sh"

folder="$WINEPREFIX/drive_c/Program Files/cid-setup"
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
settings="$(winepath -u "$appdata" 2>/dev/null)/cid-setup/Setting.ini"
caption="Caller-ID Unit Setup $older_version - Installer"
work=$(mktemp -d)
by_hand=
cleanup() {
    if [ -n "$by_hand" ] && kill -0 "$by_hand" 2>/dev/null; then
        wine taskkill /f /im "$(basename "$older")" >/dev/null 2>&1 || true
    fi
    # Whatever a failure left: the next check starts from no copy and no settings.
    rm -rf "$work" "$folder" "$(dirname "$settings")"
    wine reg delete "$installer_key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
[ ! -e "$folder" ] || fail "already installed: $folder"
[ -z "$(installer_entry)" ] || fail "already installed: $(installer_entry)"

# What is installed: the entry and every file with its checksum.
state() {
    installer_entry
    (cd "$folder" && find . -type f -exec md5sum {} + | sort -k 2)
}
# installed VERSION: that version's copy in Program Files, one entry saying so.
installed() {
    local entry
    entry=$(installer_entry)
    [ "$(installer_value DisplayVersion "$entry")" = "$1" ] &&
        [ "$(installer_value InstallLocation "$entry")" = 'C:\\Program Files\\cid-setup' ] ||
        fail "not the entry of version $1 in Program Files: $entry"
    [ "$(installer_entries)" = 1 ] || fail "$(installer_entries) entries in Apps & features"
    if [ ! -f "$folder/cid-setup.exe" ] || [ ! -f "$folder/uninstall.exe" ]; then
        fail "not installed: $(cd "$folder" 2>/dev/null && find . | tr '\n' ' ')"
    fi
}
settings_kept() {
    cmp -s "$settings" "$work/Setting.ini" || fail "the operator's settings changed $1: $(cat -A "$settings")"
}
# start_by_hand: the older installer started by hand on an English system; waits for its first
# window and checks that it is the question, not the installer's pages.
start_by_hand() {
    LC_ALL=C.UTF-8 wine "$older" >"$work/by-hand.log" 2>&1 &
    by_hand=$!
    question=$(installer_window "$caption") || fail "no window named $caption"
    [ "$(installer_window_height "$question")" -lt 250 ] ||
        fail "no question: the installer's pages came"
}

mkdir -p "$(dirname "$settings")"
printf '[Setting]\r\nCallerIDPort=7\r\n' >"$settings"
cp "$settings" "$work/Setting.ini"

wine "$older" /S || fail "installing $older_version ended with $?"
installed "$older_version"
wine "$newer" /S || fail "the upgrade to $newer_version ended with $?"
installed "$newer_version"
settings_kept "by the upgrade"
echo "$newer_version over $older_version, /S: upgraded in place, the settings kept"

before=$(state)
set +e
wine "$older" /S
status=$?
set -e
[ "$status" = 2 ] || fail "$older_version over $newer_version, /S, ended with $status"
[ "$(state)" = "$before" ] || fail "$older_version over $newer_version, /S, changed the copy"
settings_kept "by the refused /S"
echo "$older_version over $newer_version, /S: refused with status 2, nothing changed"

# No is the question's default button: Return.
start_by_hand
installer_press "$question" Return
installer_wait "$by_hand" || fail "the installer went on after No"
[ "$installer_status" != 0 ] || fail "the installer ended with 0 after No"
[ "$(state)" = "$before" ] || fail "No changed the copy"
echo "$older_version over $newer_version by hand: asked, No ended it ($installer_status), nothing changed"

# Yes (its key: Y), then the pages: Next, and on the folder page (which names the installed
# copy) Install; Finish once the older version's entry is written.
start_by_hand
installer_press "$question" y
pages=$(installer_window "$caption" 60 pages) || fail "no welcome page after Yes"
installer_press "$pages" Return
x_window "$caption " >/dev/null || fail "no folder page"
# For a reader: the folder page once its picture no longer changes.
mkdir -p "$pictures"
drawn=
for _ in $(seq 20); do
    x_picture "$pages" "$work/page.png" || break
    signature=$(identify -format '%#' "$work/page.png")
    [ "$signature" = "$drawn" ] && break
    drawn=$signature
    cp "$work/page.png" "$pictures/windows-installer-installed-copy.png"
    sleep 0.3
done
installer_press "$pages" Return
for _ in $(seq 600); do
    [ "$(installer_value DisplayVersion)" = "$older_version" ] && break
    sleep 0.2
done
for _ in $(seq 300); do
    kill -0 "$by_hand" 2>/dev/null || break
    installer_press "$pages" Return 2>/dev/null || true
    sleep 1
done
installer_wait "$by_hand" 1 || fail "the installer did not finish"
[ "$installer_status" = 0 ] || fail "the installer ended with $installer_status after Yes"
installed "$older_version"
settings_kept "by the downgrade"
echo "$older_version over $newer_version by hand: asked, Yes installed $older_version, the settings kept"

# The same version again: in place, a changed file put back.
cp "$folder/README.txt" "$work/README.txt"
echo changed >"$folder/README.txt"
wine "$older" /S || fail "installing $older_version again ended with $?"
installed "$older_version"
cmp -s "$folder/README.txt" "$work/README.txt" || fail "README.txt not replaced"
installer_entry | grep -qxF '"NoRepair"=dword:00000001' || fail "the entry lacks NoRepair: $(installer_entry)"
settings_kept "by the reinstallation"
echo "$older_version again, /S: reinstalled in place, NoRepair"

said=$(installer_uninstall_waited 'C:\Program Files\cid-setup')
[ "$said" = 'status 0' ] || fail "the waited-for uninstaller: $said"
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && find . | sort | tr '\n' ' ')"
settings_kept "by the uninstaller"
echo "PASS: the version rule, the operator's settings kept throughout"
