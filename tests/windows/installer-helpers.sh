# Sourced by the installer's checks: the Apps & features entry as they read it, the uninstaller
# run as README.txt tells a script to, and the installer's windows when it is started by hand
# (these need the X session of x-session.sh). Needs WINEPREFIX.

installer_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\cid-setup'
installer_uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# installer_export KEY: the registry key and its subkeys as reg export writes them, in UTF-8
# without carriage returns; nothing when there is no such key.
installer_export() {
    local file
    file=$(mktemp --suffix=.reg)
    if wine reg export "$1" "$(winepath -w "$file")" /y >/dev/null 2>&1; then
        iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
    fi
    rm -f "$file"
}

# installer_entry: the program's Apps & features entry, one "Name"=value line a value.
installer_entry() {
    installer_export "$installer_key"
}

# installer_value NAME [ENTRY]: the string value of that name in ENTRY (as installer_entry
# gives it; by default the entry now): "DisplayVersion" gives 1.0.0, a path comes as reg export
# escapes it, C:\\Program Files\\cid-setup.
installer_value() {
    local entry=${2-$(installer_entry)}
    sed -n "s/^\"$1\"=\"\\(.*\\)\"\$/\\1/p" <<<"$entry"
}

# installer_entries: how many Apps & features entries carry the program's name.
installer_entries() {
    installer_export "$installer_uninstall_keys" |
        grep -c '^"DisplayName"=".*Caller-ID Unit Setup"$' || true
}

# installer_uninstall_waited FOLDER: as README.txt shows a script (FOLDER a Windows path in
# ASCII: cmd.exe reads a batch file in the system's code page): the uninstaller run in place,
# waited for, then the uninstaller itself and the folder removed. Prints "status N", N the
# uninstaller's exit status.
installer_uninstall_waited() {
    local batch
    batch=$(mktemp --suffix=.bat)
    printf '%s\r\n' '@echo off' "\"$1\\uninstall.exe\" /S _?=$1" 'echo status %ERRORLEVEL%' \
        "del \"$1\\uninstall.exe\"" "rmdir \"$1\"" >"$batch"
    wine cmd /c "$(winepath -w "$batch")" 2>/dev/null | tr -d '\r' || true
    rm -f "$batch"
}

# installer_press WINDOW KEY: the key pressed and released in that window, made the active
# window first (up to 10 seconds), as a user types: through the X server's own keyboard. Sent
# to the window instead (xdotool key --window), a key that closes a dialog loses its release
# with the window, and wine then takes the key for held down: in the next dialog of that
# prefix, the language question or a message box, it answers by itself.
installer_press() {
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || return 1
    xdotool key "$2"
}

# installer_window CAPTION [SECONDS] [question|pages]: the id of the installer's visible
# window with this caption, waited for up to SECONDS (60); a page may add a space to it (Modern
# UI's pages have the subcaption " "). "question" takes only a message box (lower than 250
# pixels), "pages" only the installer's own window. On the way the language question gets
# Return (the language offered), once, and again only if it is still there 5 seconds later: a
# second Return would reach the window after it and turn a page.
installer_window() {
    local caption=$1 deadline=$((SECONDS + ${2:-60})) kind=${3:-} id height
    local -A answered=()
    while [ $SECONDS -lt $deadline ]; do
        for id in $(xdotool search --onlyvisible --name '^Installer Language$' 2>/dev/null); do
            if [ $((SECONDS - ${answered[$id]:--10})) -ge 5 ]; then
                installer_press "$id" Return 2>/dev/null || true
                answered[$id]=$SECONDS
            fi
        done
        for id in $(xdotool search --onlyvisible --name "^$caption ?\$" 2>/dev/null); do
            height=$(installer_window_height "$id")
            case $kind in
            question) [ "${height:-0}" -lt 250 ] || continue ;;
            pages) [ "${height:-0}" -ge 250 ] || continue ;;
            esac
            echo "$id"
            return 0
        done
        sleep 0.2
    done
    return 1
}

# installer_window_height WINDOW: its height in pixels (a message box is far lower than the
# installer's pages).
installer_window_height() {
    xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/^ *Geometry: [0-9]*x\([0-9]*\)$/\1/p'
}

# installer_wait PID [SECONDS]: waits up to SECONDS (120) for the installer started in the
# background of this shell as PID to end, and sets installer_status to its exit status; fails
# if it is still running.
installer_wait() {
    local deadline=$((SECONDS + ${2:-120}))
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
    installer_status=0
    wait "$1" || installer_status=$?
}
