# The checks inside the virtual machine (busybox sh). Each asks the host for what only the
# host can do (a unit at the far end, plugging and unplugging the adapter, what the unit saw)
# over the second serial line, one line each way, and reports its result the same way.
CID=/opt/cid/cid-setup
LOCKS="/run/lock /tmp"

exec 3<>/dev/ttyS1
stty -F /dev/ttyS1 raw -echo 115200
only=""
for word in $(cat /proc/cmdline); do
    case $word in
    cid.waits=*) export CID_TEST_WAITS_MS=${word#cid.waits=} ;;
    cid.only=*) only=${word#cid.only=} ;;
    esac
done
# A write to the program's input after it has ended fails instead of ending the checks.
trap '' PIPE
export LANGUAGE=en HOME=/root QT_QPA_PLATFORM=offscreen

# ask REQUEST...: the host's answer in $answer; false unless it begins with "ok".
ask() {
    echo "$*" >&3
    read -r -t 60 answer <&3 || answer="err no answer to: $*"
    case $answer in ok*) return 0 ;; *) why="host: $answer"; return 1 ;; esac
}
ask hello

# selected NAME: the check is among those asked for (cid.only: names or patterns, with
# commas between them), or none were named.
selected() {
    [ -z "$only" ] && return 0
    set -f
    for pattern in $(echo "$only" | tr ',' ' '); do
        # shellcheck disable=SC2254
        case $1 in $pattern) set +f; return 0 ;; esac
    done
    set +f
    return 1
}

# check NAME FUNCTION [ARGUMENTS]: runs it and reports; the function leaves a reason in $why.
check() {
    if ! selected "$1"; then
        ask "skip $1"
        return
    fi
    why=""
    rm -f /tmp/out /tmp/err /tmp/log
    echo "==== $1"
    name=$1
    shift
    if "$@"; then
        ask "pass $name"
    else
        ask "fail $name $(echo "${why:-failed}" | tr '\n' '|')"
        for file in /tmp/out /tmp/err /tmp/log; do
            [ -f $file ] && { echo "---- $file"; tail -n 30 $file; }
        done
    fi
    cleanup
}

# Whatever a check leaves running ends before the next, and its units are unplugged.
cleanup() {
    exec 4>&-
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    pid=""
    for other in $others; do kill "$other" 2>/dev/null; done
    others=""
    gadget_off
    for unit in $units; do ask "drop $unit"; done
    units=""
    waits=""
    for node in /dev/ttyUSB0 /dev/ttyUSB1 /dev/ttyUSB2 /dev/ttyUSB3 /dev/ttyACM0 /dev/ttyACM1; do
        wait_gone $node 10
    done
}

# fresh NAME SCENARIO [SERIAL]: a unit behind an adapter plugged in as /dev/ttyUSB0.
fresh() {
    ask "unit $1 $2" || return 1
    units="$units $1"
    ask "plug $1 $3" && wait_node /dev/ttyUSB0 20 && ask "reset $1"
}

# count FILE PATTERN: how many lines of the file hold it (0 when there is no file).
count() {
    lines=$(grep -ac -- "$2" "$1" 2>/dev/null)
    echo "${lines:-0}"
}

# wait_for FILE PATTERN SECONDS
wait_for() {
    n=$(($3 * 10))
    while [ $n -gt 0 ]; do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
        n=$((n - 1))
    done
    why="no \"$2\" in $(basename "$1") within $3 s: $(tail -c 300 "$1" | tr '\n' '|')"
    return 1
}

# wait_node PATH SECONDS / wait_gone PATH SECONDS
wait_node() {
    n=$(($2 * 10))
    while [ $n -gt 0 ]; do
        [ -c "$1" ] && return 0
        sleep 0.1
        n=$((n - 1))
    done
    why="$1 did not appear within $2 s"
    return 1
}
wait_gone() {
    n=$(($2 * 10))
    while [ $n -gt 0 ]; do
        [ -e "$1" ] || return 0
        sleep 0.1
        n=$((n - 1))
    done
    why="$1 still there after $2 s"
    return 1
}

# plugged NODE WHAT...: the adapter plugged in ("plug WHAT..."), its node there and udev's
# rules done with it. new_unit NAME: one more unit at the far end, answering every code.
plugged() {
    local node=$1
    shift
    ask "plug $*" && wait_node "$node" 20 && udevadm settle --timeout=10
}
new_unit() { ask "unit $1 all" && units="$units $1"; }

# start ARGS...: the program in the background, its input a pipe held open on fd 4. Its waits:
# the check's own ($waits), else the lane's (cid.waits), else the program's.
start() {
    rm -f /tmp/in /tmp/out /tmp/err /tmp/log
    mkfifo /tmp/in
    set -- timeout -s KILL 150 "$CID" "$@"
    [ -z "$waits" ] || set -- env CID_TEST_WAITS_MS="$waits" "$@"
    "$@" </tmp/in >/tmp/out 2>/tmp/err &
    pid=$!
    exec 4>/tmp/in
}

# finish SECONDS: waits for the program's end; its status in $status.
finish() {
    n=$(($1 * 10))
    while kill -0 "$pid" 2>/dev/null; do
        n=$((n - 1))
        if [ $n -le 0 ]; then
            why="the program did not end within $1 s"
            return 1
        fi
        sleep 0.1
    done
    wait "$pid"
    status=$?
    pid=""
    return 0
}

# The node can be opened at once by another program (an unprivileged user here, whom the
# exclusive mode of a port left open would stop) and no lock file names it.
node_free() {
    chmod a+rw "$1"
    if ! su -s /bin/sh nobody -c "stty -F $1" >/dev/null 2>/tmp/free; then
        why="$1 cannot be opened: $(cat /tmp/free)"
        return 1
    fi
    for dir in $LOCKS; do
        if ls "$dir"/LCK..* >/dev/null 2>&1; then
            why="lock file left: $(ls "$dir"/LCK..*)"
            return 1
        fi
    done
}

# bursts_are UNIT EXPECTED: what the unit saw since its last reset.
bursts_are() {
    ask "bursts $1" || return 1
    if [ "$answer" != "ok $2" ]; then
        why="the unit saw \"${answer#ok }\", not \"$2\""
        return 1
    fi
}

# alive: the program started last still runs.
alive() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# received_none UNIT: the unit behind that adapter has received no byte.
received_none() {
    ask "received $1" || return 1
    [ "$answer" = "ok 0" ] || { why="$1 received ${answer#ok } bytes"; return 1; }
}

# numbered_1: the entries of the port lists on standard error that give port 1 to a device.
numbered_1() {
    grep -a '^present: ' /tmp/err | sed 's/^present: //' | tr ';' '\n' | sed 's/^ //' |
        grep -a '^1 = '
}

# port_1_only WORDS: every port list on standard error gives port 1 to that device alone
# (its entry ends with WORDS, ", serial CIDA" say); with no WORDS, to no device at all.
port_1_only() {
    numbered_1 >/tmp/port1
    if [ -z "$1" ]; then
        [ -s /tmp/port1 ] || return 0
        why="port 1 given to another device: $(head -n 1 /tmp/port1)"
        return 1
    fi
    if grep -av -- "$1\$" /tmp/port1 >/tmp/port1-other; then
        why="port 1 given to another device: $(head -n 1 /tmp/port1-other)"
        return 1
    fi
}

# retried_missing: an empty line at the retry prompt; the program reports the unit's adapter
# missing (the port message, "is not plugged in", the ports present) and opens nothing.
retried_missing() {
    opened=$(count /tmp/log " open /dev/")
    : >/tmp/err
    echo >&4
    wait_for /tmp/err "is not plugged in" 20 && wait_for /tmp/err "^present: " 5 || return 1
    if [ "$(count /tmp/log " open /dev/")" != "$opened" ]; then
        why="opened while the unit's adapter was out: $(grep -a ' open /dev/' /tmp/log | tail -n 1)"
        return 1
    fi
}

# retried_run: an empty line at the retry prompt; a run on the unit's adapter ends on a panel.
retried_run() {
    outcomes=$(count /tmp/out "^outcome: ")
    echo >&4
    n=300
    while [ "$(count /tmp/out "^outcome: ")" = "$outcomes" ]; do
        n=$((n - 1))
        [ $n -gt 0 ] || { why="no panel within 30 s after a retry: $(tail -c 300 /tmp/err | tr '\n' '|')"; return 1; }
        sleep 0.1
    done
}

# The USB gadget in the guest: its controller (dummy_hcd, whose host side the guest's own
# cdc_acm drives) and g_serial, giving /dev/ttyACM<n> with /dev/ttyGS<n> at the far end.
GADGET_MODULES="configfs udc-core dummy_hcd libcomposite u_serial usb_f_acm"

# gadget_on PORTS SERIAL: g_serial with that many CDC-ACM ports, under one serial number.
gadget_on() {
    for module in $GADGET_MODULES; do
        [ -d "/sys/module/$(echo $module | tr - _)" ] ||
            insmod /lib/modules/cid/$module.ko || { why="$module did not load"; return 1; }
    done
    gadget="use_acm=1 n_ports=$1 iSerialNumber=$2"
    # shellcheck disable=SC2086
    insmod /lib/modules/cid/g_serial.ko $gadget || { why="g_serial did not load"; return 1; }
    wait_node /dev/ttyACM$(($1 - 1)) 30 && wait_node /dev/ttyGS$(($1 - 1)) 10 || return 1
    udevadm settle --timeout=10
    # The UART stays open (raw, without echo) until the gadget goes: closed and opened again,
    # it would echo what came in meanwhile back to the unit before the relay set it raw.
    exec 9<>/dev/ttyS2
    stty raw -echo 115200 <&9 || { why="stty on /dev/ttyS2 failed"; return 1; }
}

gadget_off() {
    relay_stop
    exec 9>&-
    if [ -d /sys/module/g_serial ]; then
        rmmod g_serial
        wait_gone /dev/ttyACM0 10
        wait_gone /dev/ttyACM1 10
    fi
}

# acm_unplug / acm_replug NODE: the gadget's cable out, and in again until NODE is there:
# g_serial removed (the relay stopped first, it holds the far end) and loaded again with the
# same settings. (The controller's soft_connect would be the cable itself, but dummy_hcd of
# Debian 12's kernel does not enumerate the gadget again after a disconnect and a connect:
# "device descriptor read/64, error -71".)
acm_unplug() {
    relay_stop
    rmmod g_serial || { why="g_serial could not be removed"; return 1; }
}
acm_replug() {
    # shellcheck disable=SC2086
    insmod /lib/modules/cid/g_serial.ko $gadget || { why="g_serial did not load again"; return 1; }
    wait_node "$1" 30 || return 1
    udevadm settle --timeout=10
    relay_start "$relayed"
}

# relay_start N: the bytes of /dev/ttyGS<N> (the far end of /dev/ttyACM<N>) to and from the
# guest's third UART, /dev/ttyS2, whose far end is the host's unit (ask "uart NAME"). The
# other gadget port's bytes, if any, go to /tmp/gs-other.
relay_start() {
    relayed=$1
    # What the unit sent while the relay was stopped is not for the new connection.
    stty min 0 time 2 <&9 && timeout 5 cat <&9 >/dev/null
    stty min 1 time 0 <&9
    exec 7<>/dev/ttyGS"$1"
    stty raw -echo <&7 || { why="stty on /dev/ttyGS$1 failed"; return 1; }
    cat <&7 >&9 &
    relay="$!"
    cat <&9 >&7 &
    relay="$relay $!"
    exec 7>&-
    other=$((1 - $1))
    if [ -c /dev/ttyGS$other ]; then
        exec 7<>/dev/ttyGS$other
        stty raw -echo <&7
        cat <&7 >>/tmp/gs-other &
        relay="$relay $!"
        exec 7>&-
    fi
}
relay_stop() {
    # shellcheck disable=SC2086
    [ -n "$relay" ] && kill $relay 2>/dev/null && wait $relay 2>/dev/null
    relay=""
}

. /checks/guest-checks.sh
ask done
