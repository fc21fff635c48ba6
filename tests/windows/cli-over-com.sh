#!/usr/bin/env bash
# A whole headless run of the Windows program under wine, against a simulated unit on a
# pseudo-terminal that the wine prefix maps to a COM port: its standard output must be the
# same bytes as the Linux program's against the same unit, and its exit status the one the
# case names. Runs in $WINEPREFIX (its wineserver already up).
#
# cli-over-com.sh CASE WINDOWS_PROGRAM HOST_PROGRAM HOST_UNIT_SIM
#   CASE: success | retry | reset-cycle | cannot-open, or a unit that answers at once:
#   at-once | interleaved | one-byte | interleaved-one-byte (whole runs to success),
#   reset-cycle-at-once (four runs in one process), unplug-at-once (the unit, and with it
#   the COM port's device, goes away while it answers)
#   WINDOWS_PROGRAM: cid-setup.com; HOST_PROGRAM, HOST_UNIT_SIM: the Linux cid-setup and
#   cid-unit-sim.
set -euo pipefail
case_name=$1
windows_program=$2
host_program=$3
unit_sim=$4
: "${WINEPREFIX:?the wine prefix to run in}"

# Each case on a port of its own (COM10 and up, and one below 10), so cases can run at once.
# The input is typed once the program shows the panel named in `after` (and `delay` seconds
# later), as an operator would, however long the program takes to start.
after=''
delay=0
input=''
case $case_name in
success)
    port=10 scenario=lines=3 status=0 input=''
    arguments=(--protocol 2 --baud 34800)
    ;;
retry) # the unit goes away after the first command and is back a moment later
    port=12 scenario=unplug-after-bytes=200,replug-ms=100,lines=2 status=0 input=$'\n'
    after='outcome: retry' delay=1
    arguments=(--protocol 5)
    ;;
reset-cycle) # silent: retry, reset required, reset done, then leave
    port=3 scenario=silent status=1 input=$'\n\nq\n'
    arguments=(--baud 9600)
    ;;
cannot-open) # nothing mapped to COM11
    port=11 scenario='' status=2 input=''
    arguments=()
    ;;
# Each record the moment the unit has the code, while the program still sends codes: many
# reads and writes complete between two turns of the program's event loop.
at-once)
    port=13 scenario=at-once status=0 input=''
    arguments=(--protocol 4 --baud 115200)
    ;;
interleaved)
    port=14 scenario=interleaved status=0 input=''
    arguments=(--protocol 7 --baud 14400)
    ;;
one-byte)
    port=15 scenario=at-once,one-byte,lines=3 status=0 input=''
    arguments=(--protocol 1 --baud 4800)
    ;;
interleaved-one-byte)
    port=16 scenario=interleaved,one-byte,lines=2 status=0 input=''
    arguments=(--protocol 3 --baud 57600)
    ;;
reset-cycle-at-once) # line 2 refuses: retry, reset required, retry, retry, then leave
    port=17 scenario=at-once,interleaved,lines=3,mismatch=2 status=1 input=$'\n\n\nq\n'
    arguments=(--protocol 6 --baud 38400)
    ;;
unplug-at-once) # gone amid the baud-rate codes, back a moment later: retry, then success
    port=18 scenario=at-once,unplug-after-bytes=300,replug-ms=100,lines=2 status=0
    input=$'\n' after='outcome: retry' delay=1
    arguments=(--protocol 2)
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 64
    ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -f "$WINEPREFIX/dosdevices/com$port"
    rm -rf "$work"
}
trap cleanup EXIT

# Short waits (the unit answers within 100 ms), the same for both programs.
export CID_TEST_WAITS_MS=1000,1000,300

start_unit() { # start_unit NAME: a unit linked at $work/NAME, logging to $work/NAME.log
    "$unit_sim" --link "$work/$1" --scenario "$scenario" >"$work/$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "$work/$1" ] && return 0
        sleep 0.05
    done
    echo "the simulated unit did not start" >&2
    exit 1
}

feed() { # feed NAME: the case's input, typed when the program NAME shows the panel
    if [ -n "$after" ]; then
        for _ in $(seq 600); do
            grep -qxF "$after" "$work/$1.out" 2>/dev/null && break
            sleep 0.1
        done
    fi
    sleep "$delay"
    printf '%s' "$input"
}

run() { # run NAME COMMAND...: stdout, stderr and exit status of the command into $work
    local name=$1
    shift
    set +e
    : >"$work/$name.out"
    feed "$name" | "$@" >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.status"
    set -e
}

if [ "$case_name" != cannot-open ]; then
    start_unit linux-unit
    start_unit windows-unit
    ln -sfn "$work/windows-unit" "$WINEPREFIX/dosdevices/com$port"
fi
run linux env -u DISPLAY -u WAYLAND_DISPLAY "$host_program" --cli --port "$port" \
    --port-pattern "$work/linux-unit" "${arguments[@]}"
run windows wine "$windows_program" --cli --port "$port" "${arguments[@]}"

fail() {
    echo "FAIL ($case_name): $*"
    for f in "$work"/*.out "$work"/*.err "$work"/*.log; do
        [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
    done
    exit 1
}
# A crash is never a pass, whatever the status and output (wine says so on standard error).
if grep -q '^wine: Unhandled' "$work/windows.err"; then
    fail "the Windows program crashed: $(grep '^wine: Unhandled' "$work/windows.err")"
fi
[ "$(cat "$work/linux.status")" = "$status" ] ||
    fail "the Linux program ended with $(cat "$work/linux.status"), not $status"
[ "$(cat "$work/windows.status")" = "$status" ] ||
    fail "the Windows program ended with $(cat "$work/windows.status"), not $status"
cmp -s "$work/linux.out" "$work/windows.out" ||
    fail "standard output differs from the Linux program's:
$(diff "$work/linux.out" "$work/windows.out" || true)"
case $case_name in
success | retry | at-once | interleaved | one-byte | interleaved-one-byte | unplug-at-once)
    grep -qx 'outcome: success' "$work/windows.out" || fail "no success panel"
    ;;
reset-cycle) grep -qx 'outcome: reset-done' "$work/windows.out" || fail "no reset-done panel" ;;
reset-cycle-at-once)
    [ "$(grep -c '^outcome: ' "$work/windows.out")" = 4 ] || fail "not four runs"
    grep -qx 'outcome: reset-required' "$work/windows.out" || fail "no reset-required panel"
    ;;
cannot-open)
    [ ! -s "$work/windows.out" ] || fail "output where there should be none"
    # The dialog's message first, then the port and the system's reason.
    [ "$(head -n 1 "$work/windows.err")" = "$(head -n 1 "$work/linux.err")" ] ||
        fail "the port message differs"
    grep -qxF "\\\\.\\COM$port" "$work/windows.err" || fail "the port is not named \\\\.\\COM$port"
    ;;
esac
if [ "$case_name" = retry ] || [ "$case_name" = unplug-at-once ]; then
    grep -q unplugged "$work/windows-unit.log" || fail "the unit was never unplugged"
fi
echo "PASS ($case_name): COM$port, exit status $status, $(wc -l <"$work/windows.out") lines" \
    "as on Linux"
