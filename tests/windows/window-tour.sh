#!/usr/bin/env bash
# The windows under wine on an X server: the portable package unpacked, Setting.ini as the
# original Windows program leaves it, a simulated unit on a pseudo-terminal mapped to COM12.
# The port dialog opens centred, with no close, minimise or maximise box; the operator types
# 12 and presses OK; the main window opens, Start runs against the unit, and the success panel
# shows; Exit ends the program with status 0 (a crash never does). Takes a picture of each step
# (windows-*.png in PICTURES). SCENARIO: how the unit answers (the simulated unit's default);
# PROGRAM: the program started, cid-setup.exe, or cid-setup.com, which starts the .exe for the
# windows and passes its exit status on.
#
# window-tour.sh PORTABLE_ZIP HOST_UNIT_SIM RENDERED_PICTURES PICTURES [SCENARIO [PROGRAM]]
set -euo pipefail
zip=$1
unit_sim=$2
rendered=$3
pictures=$4
scenario=${5:-}
started_program=${6:-cid-setup.exe}
: "${WINEPREFIX:?the wine prefix to run in}"
here=$(dirname "$0")
. "$here/x-session.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -f "$WINEPREFIX/dosdevices/com12"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }; done
    exit 1
}
mkdir -p "$pictures"

python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work"
program=$(ls -d "$work"/cid-setup-*/)
# Setting.ini as the original program writes it on a Persian system: CRLF, a comment in code
# page 1256 ("تنظيمات نيوارو"), port 7.
comment=$'; \xca\xe4\xd9\xed\xe3\xc7\xca \xe4\xed\xe6\xc7\xd1\xe6\r\n'
printf '%s[Setting]\r\nCallerIDPort=7\r\n' "$comment" >"$program/Setting.ini"

"$unit_sim" --link "$work/unit12" --scenario "$scenario" >"$work/unit.log" 2>&1 &
pids+=($!)
ln -sfn "$work/unit12" "$WINEPREFIX/dosdevices/com12"

wine "$program/$started_program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

# The port dialog: 3690 x 2040 twips of client area (246 x 136 pixels), centred.
dialog=$(x_window 'نيوارو') || fail "no port dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
[ "$WIDTH" = $((246 + 2 * x_border)) ] && [ "$HEIGHT" = $((136 + 2 * x_border + x_caption)) ] ||
    fail "port dialog is ${WIDTH}x$HEIGHT"
[ $((X - (1024 - WIDTH) / 2)) -ge -3 ] && [ $((X - (1024 - WIDTH) / 2)) -le 3 ] &&
    [ $((Y - (768 - HEIGHT) / 2)) -ge -3 ] && [ $((Y - (768 - HEIGHT) / 2)) -le 3 ] ||
    fail "port dialog at $X,$Y, not centred"
x_painted "$dialog" || fail "the port dialog is not drawn"
x_picture "$dialog" "$pictures/windows-port-dialog.png" ||
    fail "no picture windows-port-dialog: the window went away"
# No box on the caption: its right end is caption colour only.
spread=$(convert "$pictures/windows-port-dialog.png" -crop "60x$((x_caption - 4))+$((WIDTH - 64))+$((x_border + 2))" \
    -colorspace gray -format '%[fx:standard_deviation]' info:)
awk "BEGIN { exit !($spread < 0.02) }" || fail "something on the caption's right end ($spread)"

# The operator types 12 over the stored 7 and presses OK.
x_click "$dialog" 100 60 # TPort: 960, 765 twips
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 12
x_click "$dialog" 176 111 # OK (Command1): 1980, 1485 twips
main=$(x_window 'تنظيم پروتکل و بادريت نيوارو ') || fail "no main window after OK"
x_gone 'نيوارو' || fail "the dialog stayed"
expected=$(printf '%s[Setting]\r\nCallerIDPort=12\r\n' "$comment")
[ "$(cat "$program/Setting.ini")" = "$expected" ] || fail "Setting.ini: $(od -c "$program/Setting.ini")"
grep -q 'a program opened the port' "$work/unit.log" || fail "COM12 was not opened"

eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = $((356 + 2 * x_border)) ] && [ "$HEIGHT" = $((352 + 2 * x_border + x_caption)) ] ||
    fail "main window is ${WIDTH}x$HEIGHT"
x_painted "$main" || fail "the main window is not drawn"
x_picture "$main" "$pictures/windows-main-window.png" ||
    fail "no picture windows-main-window: the window went away"

x_click "$main" 285 123 # Start (Command1)
for _ in $(seq 50); do
    grep -q "command 'J' x200" "$work/unit.log" && break
    sleep 0.1
done
sleep 1
x_picture "$main" "$pictures/windows-main-window-running.png" ||
    fail "no picture windows-main-window-running: the window went away"
for _ in $(seq 600); do
    grep -q 'the program closed the port' "$work/unit.log" && break
    sleep 0.1
done
grep -q 'the program closed the port' "$work/unit.log" || fail "the run did not end"

# The success panel's picture where the layout puts it (Image3: 24, 23 on the panel), once
# the panel is drawn: up to a minute on a loaded machine.
convert "$rendered/success.png" -background white -flatten "$work/expected.png"
for _ in $(seq 120); do
    x_picture "$main" "$pictures/windows-success-panel.png" ||
        fail "no picture windows-success-panel: the window went away"
    convert "$pictures/windows-success-panel.png" \
        -crop "48x48+$((24 + x_border))+$((23 + x_border + x_caption))" +repage "$work/shown.png"
    differing=$(compare -metric AE -fuzz 8% "$work/expected.png" "$work/shown.png" null: 2>&1 || true)
    [ "${differing%% *}" -le 40 ] 2>/dev/null && break
    sleep 0.5
done
[ "${differing%% *}" -le 40 ] 2>/dev/null || fail "no success picture on the panel ($differing pixels differ)"

x_click "$main" 172 169 # Exit on the success panel (Command8)
x_gone 'تنظيم پروتکل و بادريت نيوارو ' || fail "Exit on the success panel left the window open"
set +e
wait "$program_pid"
status=$?
set -e
if grep -q '^wine: Unhandled' "$work/program.log"; then
    fail "the program crashed: $(grep '^wine: Unhandled' "$work/program.log")"
fi
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "PASS: port dialog, OK with port 12, main window, Start against COM12" \
    "(${scenario:-the default unit}), success panel, status 0 ($started_program);" \
    "pictures in $pictures"
