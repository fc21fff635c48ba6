#!/usr/bin/env bash
# The windows under a real window manager on a virtual X server, from the window manager's own
# view (_NET_WM_ALLOWED_ACTIONS, _NET_FRAME_EXTENTS, _NET_WORKAREA): a title bar, no maximise,
# the size fixed, the frame (title bar and all) in the middle of the work area, a request to
# minimise undone, the frame put in the middle by a window manager started after the window,
# nothing left behind when the display goes away.
#   icewm follows the Motif hints the windows set: it must offer no close, minimise or maximise.
#   openbox keeps its close and minimise buttons on every window with a title bar whatever the
#   window asks (its own rule), so there those two are checked by what they do: a minimise is
#   undone and a close request (Alt+F4) acts as Exit.
#   check-window-manager.sh openbox|icewm CID_SETUP [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/x-check.sh"
wm=$1
program=$2
shots=${3:-}
case $wm in
openbox) wm_command=(openbox --sm-disable) ;;
icewm) wm_command=(icewm) ;;
*) echo "unknown window manager: $wm" >&2; exit 2 ;;
esac
need_tools Xvfb "$wm" xprop xdotool xwininfo

# A copy of the program (with its window module) in the scratch folder: what is typed into its
# dialog is stored in a Setting.ini there, never beside the program under test.
cp "$program" "$scratch/"
[ ! -e "$(dirname "$program")/cid-setup-gui.so" ] || cp "$(dirname "$program")/cid-setup-gui.so" "$scratch/"
program=$scratch/$(basename "$program")

start_x_server
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch HOME=$scratch
"${wm_command[@]}" >"$scratch/wm.log" 2>&1 & wm_pid=$!; pids+=("$wm_pid")
# The window manager is at work once it names itself on the root window and has set the work
# area; windows mapped before that would go unframed.
wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' &&
        xprop -root _NET_WORKAREA | grep -q =
}
within_deadline wm_ready ||
    fail "$wm did not take the screen ($(kill -0 $wm_pid 2>/dev/null && echo running || echo ended):" \
        "$(cat "$scratch/wm.log"))"

# The window with this exact title, once it is mapped.
window() {
    local id end=$((SECONDS + deadline))
    while [ $SECONDS -lt $end ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# The window with this exact title is no longer shown.
gone() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

# The window manager has framed the window and said what it offers.
framed() {
    xprop -id "$1" _NET_FRAME_EXTENTS | grep -q = && xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q =
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# The window manager's frame around a window: left right top bottom.
extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

check_window() {
    local id=$1 name=$2 actions action forbidden=(MAXIMIZE)
    # openbox bars resizing itself when a window's least and largest sizes agree; icewm offers
    # it anyway, and lets another program do it (the window takes its size back, checked below).
    if [ "$wm" = icewm ]; then forbidden+=(CLOSE MINIMIZE); else forbidden+=(RESIZE); fi
    wait_for "$name was never framed by $wm" framed "$id"
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
    echo "$name: $actions"
    for action in "${forbidden[@]}"; do
        case $actions in *"_NET_WM_ACTION_$action"*) fail "$name offers $action";; esac
    done
    read -r left right top bottom < <(extents "$id")
    [ "$top" -gt "$bottom" ] || fail "$name has no title bar ($left $right $top $bottom)"
    frame_centred "$id" || fail "$name: the frame is not in the middle of the work area ($frame)"
    # Asked for another size, the window keeps its own.
    local before after
    before=$(size "$id")
    xdotool windowsize "$id" 500 400
    wait_for "$name was resized from $before to $(size "$id")" same_size "$id" "$before"
}

same_size() { [ "$(size "$1")" = "$2" ]; }

size() { xwininfo -id "$1" | sed -n 's/^ *Width: *//p; s/^ *Height: *//p' | tr '\n' ' '; }

# The frame is centred on the work area (the screen less any panel), to the pixel; the program
# puts it there once the window manager has framed the window.
frame_centred() {
    local x y w h left right top bottom area_x area_y area_w area_h _ end=$((SECONDS + deadline))
    read -r area_x area_y area_w area_h _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    while [ $SECONDS -lt $end ]; do
        read -r left right top bottom < <(extents "$1")
        read -r x y w h < <(xwininfo -id "$1" |
            sed -n 's/.*Absolute upper-left X: *//p; s/.*Absolute upper-left Y: *//p;
                    s/^ *Width: *//p; s/^ *Height: *//p' | tr '\n' ' ')
        x=$((x - left)) y=$((y - top)) w=$((w + left + right)) h=$((h + top + bottom))
        frame="$w x $h at $x,$y in $area_w x $area_h at $area_x,$area_y"
        local dx=$((2 * (x - area_x) + w - area_w)) dy=$((2 * (y - area_y) + h - area_h))
        [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && return 0
        sleep 0.1
    done
    return 1
}

# A picture of the window with the window manager's frame, when pictures are asked for.
shot() { if [ -n "$shots" ]; then import -frame -window "$2" "$shots/$wm-$1.png"; fi; }

# The run has ended: the port is closed (the traffic log's last line), the panel follows.
run_ended() { grep -q ' close$' "$1"; }

"$program" --simulate=lines=3 --log "$scratch/success.log" >"$scratch/out" 2>&1 & app=$!
pids+=("$app")
dialog=$(window "نيوارو") || fail "the port dialog did not show"
check_window "$dialog" "port dialog"
shot port-dialog "$dialog"

# Minimised by the window manager, the dialog comes straight back.
shown_again() {
    ! xprop -id "$1" _NET_WM_STATE | grep -q HIDDEN && xwininfo -id "$1" | grep -q IsViewable
}
xdotool windowminimize "$dialog"
wait_for "the dialog stayed minimised" shown_again "$dialog"

# A text that names no port: the message box, in Persian.
xdotool windowactivate --sync "$dialog" key --clearmodifiers Tab ctrl+a
xdotool type --delay 20 abc
xdotool key Return
box=$(window "توجه") || fail "no message box"
wait_for "the message box was never framed by $wm" framed "$box"
shot message-box "$box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
wait_for "the message box stays after Return" gone "توجه"
xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a
xdotool type --delay 20 1
xdotool key Return
main=$(window "تنظيم پروتکل و بادريت نيوارو ") || fail "the main window did not show"
check_window "$main" "main window"
shot main-window "$main"
if [ -n "$shots" ]; then
    xdotool mousemove --window "$main" 285 123 click 1 # Start
    wait_for "the run did not end" run_ended "$scratch/success.log"
    sleep 0.5 # the panel is drawn
    shot success-panel "$main"
fi

# Alt+F4 asks the window to close: the program ends as through Exit. (icewm offers no close
# to a window that asks for none.)
if [ "$wm" = openbox ]; then
    xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
    wait_for "a close request did not end the program" ended "$app"
    wait "$app" || fail "the program ended with status $? after a close request"
else
    kill "$app"
fi

if [ -n "$shots" ]; then
    "$program" --simulate=silent --log "$scratch/retry.log" >"$scratch/out" 2>&1 & app=$!
    pids+=("$app")
    dialog=$(window "نيوارو")
    xdotool windowactivate --sync "$dialog" key Return
    main=$(window "تنظيم پروتکل و بادريت نيوارو ")
    sleep 0.5
    xdotool mousemove --window "$main" 285 123 click 1
    wait_for "the run did not end" run_ended "$scratch/retry.log"
    sleep 0.5 # the panel is drawn
    shot retry-panel "$main"
    kill "$app"
fi
# A window manager that takes the screen after the window is shown (one started late, or
# started again): it frames the window where the window stands, without moving it, and the
# window then puts its frame in the middle. The window watches for its frame for ten seconds
# at least while it has none: a window manager that takes more than eight to frame it (room
# for the time the check itself takes to notice) is reported, not held against it.
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_gone() { ! xwininfo -id "$(xprop -root _NET_SUPPORTING_WM_CHECK | sed 's/.*# //')"; }
wait_for "$wm stays on the screen after it ended" wm_gone
"$program" --simulate=lines=3 >"$scratch/out" 2>&1 & app=$!
pids+=("$app")
dialog=$(window "نيوارو") || fail "the port dialog did not show without a window manager"
shown=$SECONDS
"${wm_command[@]}" >"$scratch/wm.log" 2>&1 & wm_pid=$!; pids+=("$wm_pid")
wait_for "the dialog shown before $wm was never framed" framed "$dialog"
if [ $((SECONDS - shown)) -lt 8 ]; then
    frame_centred "$dialog" ||
        fail "$wm started after the dialog showed: the frame is not in the middle ($frame)"
else
    echo "$wm took $((SECONDS - shown)) s to frame the dialog: its place not checked"
fi
kill "$app"

# The display goes away under the window (the X server ends, a forwarded display drops): Qt
# ends the program at once, from deep inside, and the simulated unit's folder goes with it.
mkdir "$scratch/tmp"
TMPDIR=$scratch/tmp "$program" --simulate >"$scratch/out" 2>&1 & app=$!; pids+=("$app")
window "نيوارو" >/dev/null || fail "the port dialog did not show"
compgen -G "$scratch/tmp/cid-setup-*/unit" >/dev/null || fail "no simulated unit while the window runs"
kill "$xvfb"
wait_for "the program went on without its display" ended "$app"
leftover=$(compgen -G "$scratch/tmp/cid-setup-*" || true)
[ -z "$leftover" ] || fail "the display's end left $leftover behind"
echo "PASS: the windows under $wm"
