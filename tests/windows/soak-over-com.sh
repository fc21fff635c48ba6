#!/usr/bin/env bash
# Many whole headless runs of the Windows program under wine in the same prefix (one after
# another on each unit, the units' runs side by side) against units that answer at once (the
# whole answer at the first code, one record after each code, one byte per write), each on a
# pseudo-terminal mapped to a COM port of its own. Every run must end as the Linux program's
# run against the same unit does: the same standard output, byte for byte, and the same exit
# status; and none may crash.
#
# soak-over-com.sh RUNS WINDOWS_PROGRAM HOST_PROGRAM HOST_UNIT_SIM
set -euo pipefail
runs=$1
windows_program=$2
host_program=$3
unit_sim=$4
: "${WINEPREFIX:?the wine prefix to run in}"

# port, scenario, arguments: the runs go round these.
setups=(
    "20|at-once|--protocol 5 --baud 9600"
    "21|interleaved|--protocol 8 --baud 115200"
    "22|at-once,one-byte,lines=2|--protocol 2 --baud 2400"
    "23|interleaved,one-byte,lines=3,noise|--protocol 6 --baud 38400"
)
# Short waits: each unit has said everything within a few tens of milliseconds of the code, but
# four wine programs side by side on a machine that also runs the USB lane's virtual machine
# can stall for most of a second (800 ms once ended a run on the retry panel): the waits leave
# room for that.
export CID_TEST_WAITS_MS=${CID_SOAK_WAITS_MS:-1500,1500,300}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for setup in "${setups[@]}"; do rm -f "$WINEPREFIX/dosdevices/com${setup%%|*}"; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

start_unit() { # start_unit NAME SCENARIO
    "$unit_sim" --link "$work/$1" --scenario "$2" >"$work/$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "$work/$1" ] && return 0
        sleep 0.05
    done
    fail "the simulated unit $1 did not start"
}

# The Linux program's run against each kind of unit: what every Windows run must match.
for i in "${!setups[@]}"; do
    IFS='|' read -r port scenario arguments <<<"${setups[$i]}"
    start_unit "linux-$i" "$scenario"
    start_unit "windows-$i" "$scenario"
    ln -sfn "$work/windows-$i" "$WINEPREFIX/dosdevices/com$port"
    set +e
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY "$host_program" --cli --port "$port" \
        --port-pattern "$work/linux-$i" $arguments </dev/null >"$work/linux-$i.out" 2>/dev/null
    echo $? >"$work/linux-$i.status"
    set -e
    grep -qx 'outcome: success' "$work/linux-$i.out" || fail "the Linux run ($scenario) did not succeed"
done

# The runs go round the units: the runs on each unit one after another, the four units' runs
# side by side (each run spends most of its time in the waits), all in the one prefix.
runs_on() { # runs_on INDEX: the runs of the unit at that index of setups
    local i=$1 run status port scenario arguments out="$work/run-$1.out" err="$work/run-$1.err"
    IFS='|' read -r port scenario arguments <<<"${setups[$i]}"
    for run in $(seq $((i + 1)) ${#setups[@]} "$runs"); do
        set +e
        # shellcheck disable=SC2086
        wine "$windows_program" --cli --port "$port" $arguments </dev/null >"$out" 2>"$err"
        status=$?
        set -e
        if grep -q '^wine: Unhandled' "$err"; then
            fail "run $run ($scenario) crashed: $(grep '^wine: Unhandled' "$err")"
        fi
        [ "$status" = "$(cat "$work/linux-$i.status")" ] ||
            fail "run $run ($scenario) ended with $status, the Linux run with $(cat "$work/linux-$i.status"):
$(cat "$err")
its standard output:
$(cat "$out")
the last lines of the unit's log:
$(tail -n 40 "$work/windows-$i.log")"
        cmp -s "$out" "$work/linux-$i.out" ||
            fail "run $run ($scenario): standard output differs from the Linux program's:
$(diff "$work/linux-$i.out" "$out" || true)"
    done
}
started=$SECONDS
streams=()
for i in "${!setups[@]}"; do
    runs_on "$i" &
    streams+=($!)
done
failed=0
for stream in "${streams[@]}"; do wait "$stream" || failed=1; done
[ "$failed" = 0 ] || exit 1
echo "PASS: $runs whole runs in one prefix against ${#setups[@]} units that answer at once," \
    "each as the Linux program's run, none crashed ($((SECONDS - started)) s)"
