#!/usr/bin/env bash
# The display goes away under the windows (the X server ends, a forwarded display drops): Qt
# ends the program at once from deep inside (status 1), and still nothing is left changed or
# locked: the port's line settings are as they were, its lock file is gone, and the simulated
# unit's folder is gone. Each case on an X server of its own, killed at its stage:
#   window     the main window shows, the port open on a unit (cid-unit-sim) that never answers
#   run        the same, during the run's protocol wait
#   simulated  --simulate: the run's wait, the port open on the simulated unit
#   check-display-loss.sh CID_SETUP CID_UNIT_SIM
set -euo pipefail
program=$1
unit_sim=$2
fail() { echo "FAIL: $case: $*"; exit 1; }
case=setup
. "$(dirname "$0")/x-check.sh"
need_tools Xvfb xdotool xwininfo stty

# A copy of the program with its module, and port 1 stored beside it: the dialog's OK opens it.
cp "$program" "$scratch/"
cp "$(dirname "$program")/cid-setup-gui.so" "$scratch/"
program=$scratch/$(basename "$program")
printf '[Setting]\r\nCallerIDPort=1\r\n' >"$scratch/Setting.ini"

# The lock files that name a device, where Qt Serial Port puts them.
locks() {
    local name=${1#/dev/}
    name=${name//\//_}
    ls -d /var/lock/LCK.."$name" /run/lock/LCK.."$name" /tmp/LCK.."$name" 2>/dev/null | sort -u
}
has_lock() { [ -n "$(locks "$1")" ]; }
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
shows() { [ -n "$(window_id "$1")" ]; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

for case in window run simulated; do
    rm -rf "$scratch/tmp" "$scratch/unit.log" "$scratch/traffic.log"
    mkdir "$scratch/tmp"
    start_x_server
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch

    arguments=(--log "$scratch/traffic.log" --simulate=silent)
    device=
    if [ "$case" != simulated ]; then
        "$unit_sim" --link "$scratch/unit" --scenario silent >"$scratch/unit.log" 2>&1 &
        unit=$!
        pids+=("$unit")
        wait_for "the unit's link" test -L "$scratch/unit"
        device=$(readlink -f "$scratch/unit")
        before=$(stty -F "$scratch/unit" -g)
        arguments=(--log "$scratch/traffic.log" --port-pattern "$scratch/unit")
    fi
    TMPDIR=$scratch/tmp "$program" "${arguments[@]}" >"$scratch/out" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for "the port dialog shows" shows "نيوارو"
    xdotool windowfocus --sync "$(window_id "نيوارو")" key Return # OK holds the focus
    wait_for "the main window shows" shows "تنظيم پروتکل و بادريت نيوارو "
    if [ "$case" = simulated ]; then
        wait_for "the simulated unit's link" compgen -G "$scratch/tmp/cid-setup-*/unit"
        device=$(readlink -f "$(compgen -G "$scratch/tmp/cid-setup-*/unit")")
    fi
    wait_for "the port's lock ($device)" has_lock "$device"
    if [ "$case" != window ]; then
        main=$(window_id "تنظيم پروتکل و بادريت نيوارو ")
        xdotool mousemove --window "$main" 285 123 click 1 # Start
        wait_for "the run's first code sent" grep -q ' tx ' "$scratch/traffic.log"
        if [ "$case" = run ]; then
            wait_for "the run's first code at the unit" grep -q -- '<- ' "$scratch/unit.log"
        fi
    fi

    kill "$xvfb"
    wait_for "the program ends without its display" ended "$app"
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 1 ] || fail "the program ended with status $status: $(cat "$scratch/out")"
    [ -z "$(locks "$device")" ] || fail "the lock is left behind: $(locks "$device")"
    leftover=$(compgen -G "$scratch/tmp/cid-setup-*" || true)
    [ -z "$leftover" ] || fail "the simulated unit's folder is left behind: $leftover"
    if [ "$case" != simulated ]; then
        after=$(stty -F "$scratch/unit" -g)
        [ "$after" = "$before" ] || fail "the line settings stay changed: $after, were $before"
        kill "$unit"
        wait "$unit" 2>/dev/null || true
    fi
    echo "PASS: $case"
done
echo "PASS: nothing left changed or locked when the display goes away"
