# Sourced by test-windows.sh: the session the Windows lane's checks run in.

# cid_wine_session PREFIX: a fresh wine prefix in PREFIX (exported as WINEPREFIX), an X server
# for the batch in DISPLAY (wine's desktop starts with the first program, so the display must be
# there before) with openbox on it, and one wineserver; all of them ended when the shell exits.
cid_wine_session() {
    export WINEPREFIX
    WINEPREFIX=$(realpath -m "$1")
    # No mono or gecko prompts; no winemenubuilder: it would write the Start-menu entries the
    # installer makes into the host's menus, and while it reads them it holds the program's
    # folder, which the uninstaller that follows then cannot remove.
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    cid_wine_session_pids=()
    trap cid_wine_session_end EXIT
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
    cid_wine_session_pids+=($!)
    for _ in $(seq 1200); do [ -s "$display_file" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"
    openbox >/dev/null 2>&1 &
    cid_wine_session_pids+=($!)
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1 # it prints its objects when it ends
    wineboot -i >/dev/null 2>&1
    wine winecfg /v win10 >/dev/null 2>&1 # the Windows that Qt 6 supports
    # A crash must fail its test: no debugger takes it (wine's own would end the program with
    # status 0, after a crash dialog for a window), so the program ends with the exception code
    # and wine reports it on standard error ("wine: Unhandled ...").
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /t REG_SZ /d '' /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto \
        /t REG_SZ /d 1 /f >/dev/null 2>&1
    # Windows' own frames, drawn by wine, rather than the window manager's.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
    cid_wine_unmap_host_ports
}

# When its wineserver starts, wine maps COM1 and up to the host's own serial ports (the
# /dev/ttyS*, ttyUSB* and ttyACM* it finds) and LPT1 and up to its parallel ports, and lists
# them where Windows programs look for ports: a check that opened such a number would write
# the run's codes into a real port of the test machine, on some machines its console. Their
# links and the list go; the lane keeps one wineserver for the batch, so wine does not map them
# again. Each check links only the numbers it sets up (wine-maps-no-host-port.sh checks).
cid_wine_unmap_host_ports() {
    find "$WINEPREFIX/dosdevices" -maxdepth 1 \( -name 'com*' -o -name 'lpt*' \) -type l -delete
    wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null 2>&1 || true
    wine reg delete 'HKLM\HARDWARE\DEVICEMAP\PARALLEL PORTS' /va /f >/dev/null 2>&1 || true
}

cid_wine_session_end() {
    wineserver -k 2>/dev/null || true
    local pid
    for pid in "${cid_wine_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
