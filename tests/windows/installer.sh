#!/usr/bin/env bash
# The installer under wine: by hand, in English, its caption names the product once; /S
# installs per machine into Program Files with a Start-menu entry and an Apps & features entry;
# the installed program (no test seam in it) runs a headless simulated run to success; started
# as a window by a user who may not write in Program Files, it keeps its settings in
# %APPDATA%\cid-setup; the uninstaller removes every file it installed, the entry and the
# shortcut: waited for in place (_?=) as README.txt tells a script, and with /S alone as Apps &
# features runs it. The shipped files include Qt Serial Port's source and patches.
#
# installer.sh INSTALLER
set -euo pipefail
installer=$1
: "${WINEPREFIX:?the wine prefix to run in}"
here=$(dirname "$0")
. "$here/x-session.sh"
. "$here/installer-helpers.sh"

folder="$WINEPREFIX/drive_c/Program Files/cid-setup"
# The Persian name in the Start menu and Apps & features as a Persian keyboard types it (ی,
# U+06CC), so a search finds it; the window captions keep the program's own spelling (ي).
name='تنظیم پروتکل و بادریت نیوارو - Caller-ID Unit Setup'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\cid-setup'
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
work=$(mktemp -d)
pids=()
cleanup() {
    # A Windows program outlives its wine launcher: end the installer itself, so that its
    # windows do not stand in the way of the next check.
    if [ -n "${by_hand:-}" ] && kill -0 "$by_hand" 2>/dev/null; then
        wine taskkill /f /im "$(basename "$installer")" >/dev/null 2>&1 || true
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -d "$folder" ] && chmod -R u+w "$folder"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
[ ! -e "$folder" ] || fail "already installed: $folder"
rm -rf "$appdata_unix/cid-setup"

# Started by hand on an English system: the language question, then the installer's window,
# whose caption names the product once (not "Caller-ID Unit Setup Setup"); Cancel asks, and
# yes leaves without installing.
LC_ALL=C.UTF-8 wine "$installer" >"$work/by-hand.log" 2>&1 &
by_hand=$!
pids+=($by_hand)
caption='Caller-ID Unit Setup 1.0.0 - Installer'
# The first window of an installer started by hand may take long on a loaded machine (once
# over a minute, beside other builds): up to three minutes, within the test's five.
welcome=$(installer_window "$caption" 180) ||
    fail "no installer window so named: $(xdotool search --onlyvisible --name . getwindowname %@)"
[ "$(xdotool getwindowname "$welcome")" = "$caption" ] ||
    fail "the first page is named: $(xdotool getwindowname "$welcome")"
# Escape is Cancel, which asks in a box with the same caption: yes (its default button).
question=
for _ in $(seq 12); do
    installer_press "$welcome" Escape || true
    question=$(installer_window "$caption" 5 question) && break
done
[ -n "$question" ] || fail "Cancel did not ask"
installer_press "$question" Return
for _ in $(seq 300); do
    kill -0 "$by_hand" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$by_hand" 2>/dev/null && fail "the installer did not leave when cancelled"
[ ! -e "$folder" ] || fail "the cancelled installer installed"

wine "$installer" /S || fail "the installer ended with $?"
for file in cid-setup.exe cid-setup.com Qt6Core.dll Qt6SerialPort.dll platforms/qwindows.dll \
    README.txt LICENSES/THIRD-PARTY.txt LICENSES/source/qtserialport-6.4.2.tar.xz \
    LICENSES/source/qtserialport-6.4.2-wine-read.patch \
    LICENSES/source/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
installed=$(cd "$folder" && find . -type f | sort)
[ -f "$shortcut" ] || fail "no Start-menu entry"
wine reg export "$key" "$(winepath -w "$work/entry.reg")" /y >/dev/null 2>&1 ||
    fail "no Apps & features entry"
entry=$(iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r')
for value in "\"DisplayName\"=\"$name\"" \
    '"DisplayVersion"="1.0.0"' '"DisplayIcon"="C:\\Program Files\\cid-setup\\cid-setup.exe,0"' \
    '"UninstallString"="\"C:\\Program Files\\cid-setup\\uninstall.exe\""' \
    '"QuietUninstallString"="\"C:\\Program Files\\cid-setup\\uninstall.exe\" /S"'; do
    grep -qxF "$value" <<<"$entry" || fail "Apps & features entry lacks $value:
$entry"
done

# No test seam in what was installed: the variable the tests' waits come from is named in none
# of its files, and the run below sets it to a value a test build refuses (status 64): the
# installed program does not read it and takes the real waits.
seamed=$(grep -rlaF CID_TEST_WAITS_MS "$folder") && fail "a test seam is installed: $seamed"

# The installed program, headless, against the simulated unit.
set +e
CID_TEST_WAITS_MS=not-a-wait wine "C:\\Program Files\\cid-setup\\cid-setup.com" --cli \
    --simulate=lines=2 >"$work/run.out" 2>"$work/run.err" </dev/null
status=$?
set -e
[ "$status" = 0 ] || fail "the installed program's headless run ended with $status: $(cat "$work/run.err")"
grep -qx 'outcome: success' "$work/run.out" || fail "no success panel: $(cat "$work/run.out")"

# From cmd.exe, as a user types it: "cid-setup" in the program's folder runs the console twin;
# its output redirected to a file is the same bytes, and its exit status reaches the script.
printf '%s\r\n' '@echo off' 'cd /d "C:\Program Files\cid-setup"' \
    'cid-setup --cli --simulate=lines=2 < NUL > "%TEMP%\cid-run.txt"' 'echo status %ERRORLEVEL%' \
    'cid-setup --cli --simulate=silent < NUL > NUL' 'echo status %ERRORLEVEL%' >"$work/run.bat"
statuses=$(wine cmd /c "$(winepath -w "$work/run.bat")" 2>/dev/null | tr -d '\r' || true) # ends with 1
[ "$statuses" = "$(printf 'status 0\nstatus 1')" ] || fail "cmd.exe saw: $statuses"
cmp -s "$work/run.out" "$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")/cid-run.txt" ||
    fail "the output redirected in cmd.exe differs"

# As a window, by a user who may not write in Program Files (its folder read-only, as wine
# shows a folder whose access rules deny writing): OK writes the port to %APPDATA%.
chmod -R a-w "$folder"
wine "C:\\Program Files\\cid-setup\\cid-setup.exe" --simulate >"$work/window.log" 2>&1 &
pids+=($!)
dialog=$(x_window 'نيوارو') || fail "no port dialog"
x_painted "$dialog" || fail "the port dialog is not drawn"
x_click "$dialog" 176 111 # OK
main=$(x_window 'تنظيم پروتکل و بادريت نيوارو ') || fail "no main window: $(cat "$work/window.log")"
settings="$appdata_unix/cid-setup/Setting.ini"
[ "$(cat "$settings" 2>/dev/null)" = "$(printf '[Setting]\r\nCallerIDPort=1\r\n')" ] ||
    fail "no Setting.ini in %APPDATA%\\cid-setup"
[ ! -e "$folder/Setting.ini" ] || fail "Setting.ini written beside the installed program"
x_click "$main" 67 123 # Exit (Command5)
x_gone 'تنظيم پروتکل و بادريت نيوارو ' || fail "Exit left the main window open"
chmod -R u+w "$folder"

# A script that waits for the uninstaller, as README.txt shows: in place (_?=), so it returns
# once everything else is gone; the uninstaller itself and the folder go after it.
printf '%s\r\n' '@echo off' \
    '"C:\Program Files\cid-setup\uninstall.exe" /S _?=C:\Program Files\cid-setup' \
    'echo status %ERRORLEVEL%' 'del "C:\Program Files\cid-setup\uninstall.exe"' \
    'rmdir "C:\Program Files\cid-setup"' >"$work/uninstall.bat"
said=$(wine cmd /c "$(winepath -w "$work/uninstall.bat")" 2>/dev/null | tr -d '\r' || true)
[ "$said" = 'status 0' ] || fail "the waited-for uninstaller: $said"
if [ -e "$folder" ]; then
    fail "left behind when the uninstaller returned: $(cd "$folder" && find . | sort | tr '\n' ' ')"
fi
[ ! -e "$shortcut" ] || fail "the Start-menu entry stayed"
wine reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry stayed"

# Installed again, and removed as Apps & features does it (QuietUninstallString): /S alone
# copies the uninstaller away and returns at once, so here the test waits for the folder to go.
wine "$installer" /S || fail "the second installation ended with $?"
[ "$(cd "$folder" && find . -type f | sort)" = "$installed" ] || fail "installed again differently"
wine "C:\\Program Files\\cid-setup\\uninstall.exe" /S
for _ in $(seq 300); do
    [ -e "$folder" ] || break
    sleep 0.1
done
if [ -e "$folder" ]; then
    fail "left behind: $(cd "$folder" && find . | sort | tr '\n' ' ')"
fi
[ ! -e "$shortcut" ] || fail "the Start-menu entry stayed"
wine reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry stayed"
echo "PASS: installed $(wc -l <<<"$installed") files, ran headless and as a window" \
    "(settings in $appdata\\cid-setup), uninstalled every file (waited for with _?=, and /S)"
