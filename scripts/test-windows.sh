#!/usr/bin/env bash
# The Windows lane: installs what it needs, cross-builds the Windows edition with its tests
# and packages (scripts/build-windows.sh), and runs under wine, through CTest, in a fresh
# wine prefix under build/windows with one wineserver for the whole batch:
#   - the core and headless tests built for Windows (number reader, checked types, reply
#     parser, command codes, settings file, in-process unit, traffic log, the headless mode
#     end to end);
#   - the resources as the built .exe and .com carry them;
#   - whole headless runs against a simulated unit on a pseudo-terminal mapped to COM3,
#     COM10, COM11 (nothing there) and COM12 to COM18, compared with the Linux program's
#     runs, among them units that answer at once (whole, interleaved with the codes, one byte
#     at a time), four runs in one process, and a unit that goes away amid a run;
#   - a soak: 100 whole runs in the one prefix against units that answer at once, each as
#     the Linux program's, none crashed;
#   - a crash is a failure: the prefix has no debugger to take it;
#   - the windows on an X server (Xvfb): dialog, OK, main window, Start, success panel
#     (once more against a unit that answers at once, interleaved, one byte at a time),
#     with pictures in build/windows/windows-pictures (CID_UPDATE_PICTURES=1 copies them to
#     docs/pictures);
#   - the port dialog at 150 % (144 dots per inch), drawn at that size by Qt;
#   - the packages: both Qt Serial Port patches with its source, the licence texts, the
#     console twin needing Qt Core only;
#   - the installer: /S, a run of the installed program, settings in %APPDATA%, uninstall
#     (waited for as README.txt says, then /S alone).
# The Linux programs the runs are compared with come from CID_HOST_BUILD (a native build
# tree with cid-setup and cid-unit-sim), else from build/windows-host.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
. scripts/windows-toolchain.sh
started=$SECONDS
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES $CID_WINDOWS_BUILD_PACKAGES $CID_WINDOWS_TEST_PACKAGES

host=${CID_HOST_BUILD:-}
if [ -z "$host" ]; then
    host=$PWD/build/windows-host
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
        -DCID_TEST_SEAMS=ON -DCID_BUILD_BENCHMARKS=OFF >/dev/null # the tests' short waits
    cmake --build "$host" -j2 --target cid-setup cid-unit-sim
fi
host=$(cd "$host" && pwd)

# The Persian system locale wine takes its code page (1256) from.
locales=$PWD/build/windows-locales
[ -d "$locales/fa_IR.UTF-8" ] || { mkdir -p "$locales" && localedef -i fa_IR -f UTF-8 "$locales/fa_IR.UTF-8"; }

CID_WINDOWS_TESTS=ON scripts/build-windows.sh -DCID_HOST_BUILD="$host" \
    -DCID_WINE_LOCALES="$locales"
built=$SECONDS

# A fresh prefix, an X server for the batch (wine's desktop starts with the first program,
# so the display must be there before), and one wineserver.
export WINEPREFIX=$PWD/build/windows/wine
# No mono or gecko prompts; no winemenubuilder: it would write the Start-menu entries the
# installer makes into the host's menus, and while it reads them it holds the program's folder,
# which the uninstaller that follows then cannot remove.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
pids=()
finish() {
    wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
pids+=($!)
for _ in $(seq 1200); do [ -s "$display_file" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
openbox >/dev/null 2>&1 &
pids+=($!)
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
prepared=$SECONDS

status=0
ctest --test-dir build/windows --output-on-failure --timeout 300 -j2 || status=$?
if [ "${CID_UPDATE_PICTURES:-0}" = 1 ]; then
    cp build/windows/windows-pictures/windows-*.png docs/pictures/
fi
echo "Windows lane: $((SECONDS - started)) s in all (set-up and build $((built - started)) s," \
    "wine prefix $((prepared - built)) s, tests $((SECONDS - prepared)) s)"
exit $status
