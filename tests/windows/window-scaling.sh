#!/usr/bin/env bash
# The windows at 150 % (144 dots per inch): the port dialog's client area is 1.5 times the
# layout's 246 x 136 pixels, drawn by Qt at that size (per-monitor DPI aware, as the manifest
# declares), not a stretched bitmap. Takes a picture (windows-port-dialog-150.png in
# PICTURES).
#
# window-scaling.sh PORTABLE_ZIP PICTURES
set -euo pipefail
zip=$1
pictures=$2
: "${WINEPREFIX:?the wine prefix to run in}"
here=$(dirname "$0")
. "$here/x-session.sh"

work=$(mktemp -d)
pids=()
dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    dpi 96
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
mkdir -p "$pictures"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work"
program=$(ls -d "$work"/cid-setup-*/)

dpi 144 # read by each program as it starts
wine "$program/cid-setup.exe" >"$work/program.log" 2>&1 &
pids+=($!)
dialog=$(x_window 'نيوارو') || fail "no port dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# Wine's frame at 144 dots per inch: 3-pixel borders, a 28-pixel caption.
[ "$WIDTH" = $((369 + 6)) ] && [ "$HEIGHT" = $((204 + 6 + 28)) ] ||
    fail "port dialog is ${WIDTH}x$HEIGHT at 150 %"
x_painted "$dialog" || fail "the port dialog is not drawn"
x_picture "$dialog" "$pictures/windows-port-dialog-150.png"
# Sharp, not stretched: the text's strokes are as thin as at 100 %, so the picture holds
# many pure black pixels.
black=$(convert "$pictures/windows-port-dialog-150.png" -crop "+3+34" +repage -fill white +opaque black \
    -format '%[fx:int(w*h*(1-mean))]' info:)
[ "$black" -ge 300 ] || fail "only $black black pixels: blurred text?"
echo "PASS: port dialog at 150 %: client area 369 x 204, $black black pixels of text"
