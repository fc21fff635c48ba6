# The checks, in the order they run. Each plugs in fresh units and leaves none behind.

# line_is WORDS...: the adapter's line settings in the guest hold every word of stty's.
line_is() {
    stty -F /dev/ttyUSB0 -a >/tmp/stty 2>&1 || { why="stty: $(cat /tmp/stty)"; return 1; }
    tr ' ;' '\n\n' </tmp/stty >/tmp/words
    for word in "$@"; do
        grep -qx -- "$word" /tmp/words || { why="not $word: $(head -n 1 /tmp/stty)"; return 1; }
    done
}

# Port 1 without a pattern opens the adapter; a whole run. While the port is open the driver
# holds 57600 8N1 without flow control; the unit receives 200 codes of each kind, and the
# adapter was told 57600 with one stop bit (QEMU's FTDI model passes on baud rate and stop
# bits, not parity and data bits). Once the port is closed, the adapter has its line settings
# of before the run again, in the guest and at the far end.
whole_run() {
    fresh a all || return 1
    stty -F /dev/ttyUSB0 2400 cs7 parenb -parodd cstopb || { why="stty failed"; return 1; }
    ask "line a" && [ "$answer" = "ok 2400/8N2/none" ] ||
        { why="2400 and two stop bits at the far end as $answer"; return 1; }
    start --cli --port 1 --log /tmp/log
    exec 4>&-
    wait_for /tmp/log " open /dev/ttyUSB0 port 1 57600,N,8,1" 20 &&
        line_is "speed" "57600" "cs8" "-parenb" "-cstopb" "-crtscts" "-ixon" "-ixoff" &&
        finish 30 || return 1
    [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/out "outcome: success" 1 &&
        bursts_are a "1x200@57600/8N1/none Jx200@57600/8N1/none" || return 1
    ask "line a" && [ "$answer" = "ok 2400/8N2/none" ] ||
        { why="line settings after the run at the far end: $answer"; return 1; }
    line_is "2400" "cs7" "parenb" "-parodd" "cstopb" && node_free /dev/ttyUSB0
}
check whole-run whole_run

# The adapter with its number, device, stable name and the USB maker, product and serial
# number that the emulated FTDI reports.
list_ports() {
    fresh a all || return 1
    $CID --list-ports >/tmp/out 2>/tmp/err || { why="status $?"; return 1; }
    wait_for /tmp/out "^1 = /dev/ttyUSB0, QEMU QEMU USB SERIAL, serial CIDA$" 1 &&
        wait_for /tmp/out "^    /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_CIDA-if00-port0$" 1
}
check list-ports list_ports

list_ports_json() {
    fresh a all || return 1
    $CID --list-ports --json >/tmp/out 2>/tmp/err || { why="status $?"; return 1; }
    tr -d '\n' </tmp/out | sed 's/": */":/g; s/ *"/"/g; s/ *}/}/g; s/ *{/{/g' >/tmp/flat
    wait_for /tmp/flat '{"device":"/dev/ttyUSB0","manufacturer":"QEMU","number":1,"product":"QEMU USB SERIAL","serialNumber":"CIDA","stableName":"/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_CIDA-if00-port0"}' 1
}
check list-ports-json list_ports_json

# unplugged_during WAIT: the adapter pulled out while the program waits for the replies to
# its WAIT-th burst (1: protocol, 2: baud rate); the port message names the adapter, the
# retry panel shows; plugged in again, the retry succeeds on port 1.
unplugged_during() {
    fresh b all || return 1
    ask "unplug-after b $1"
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/log " open /dev/ttyUSB0 " 20 || return 1
    ls /run/lock/LCK..ttyUSB0 >/dev/null 2>&1 || { why="no lock file while open"; return 1; }
    # The message, then the device that went away, why, what to do, the ports present.
    wait_for /tmp/out "outcome: retry" 20 && wait_for /tmp/err "^present: " 1 &&
        wait_gone /dev/ttyUSB0 10 || return 1
    [ "$(sed -n 2p /tmp/err)" = /dev/ttyUSB0 ] || { why="names $(sed -n 2p /tmp/err)"; return 1; }
    wait_for /tmp/err "^The unit went away (" 1 || return 1
    if grep -aqE "(^present: |; )1 = /dev/tty[^U]" /tmp/err; then
        why="port 1 named another device: $(grep -a '^present: ' /tmp/err)"
        return 1
    fi
    ask "plug b" && wait_node /dev/ttyUSB0 20 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 || return 1
    [ "$status" = 0 ] || { why="status $status"; return 1; }
    [ "$(count /tmp/log " open /dev/ttyUSB0 port 1 ")" = 2 ] ||
        { why="not two openings of /dev/ttyUSB0"; return 1; }
    node_free /dev/ttyUSB0
}
unplugged_during_protocol_wait() { unplugged_during 1; }
unplugged_during_baud_wait() { unplugged_during 2; }
check unplug-in-protocol-wait unplugged_during_protocol_wait
check unplug-in-baud-wait unplugged_during_baud_wait

# Another program (a serial terminal left open) still holds the old node, so the adapter
# comes back as /dev/ttyUSB1: port 1 finds it there by its USB identity.
replugged_as_another_node() {
    fresh b all || return 1
    sleep 600 </dev/ttyUSB0 &
    holder=$!
    ask "unplug-after b 1"
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: retry" 30 || { kill $holder; return 1; }
    ask "plug b" && wait_node /dev/ttyUSB1 20 || { kill $holder; return 1; }
    echo >&4
    wait_for /tmp/out "outcome: success" 30
    ok=$?
    kill $holder
    [ $ok = 0 ] || return 1
    exec 4>&-
    finish 10 || return 1
    [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/log " open /dev/ttyUSB1 port 1 " 1 &&
        node_free /dev/ttyUSB1
}
check replug-as-ttyUSB1 replugged_as_another_node

# Pulled out at the retry prompt: the retry reports the adapter missing (and the ports
# present) and opens nothing else; plugged in again, the next retry succeeds. The unit at
# the far end answers from then on (the same adapter, serial CIDC, now in front of unit d).
unplugged_at_retry_prompt() {
    fresh c silent CIDC || return 1
    new_unit d
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: retry" 30 || return 1
    ask "unplug c" && wait_gone /dev/ttyUSB0 10 || return 1
    : >/tmp/err
    echo >&4
    wait_for /tmp/err "present:" 20 && wait_for /tmp/err "/dev/ttyUSB0" 1 || return 1
    if grep -q " open /dev/tty[^U]" /tmp/log; then
        why="opened another device: $(grep ' open /dev/tty[^U]' /tmp/log | head -n 1)"
        return 1
    fi
    ask "plug d CIDC" && wait_node /dev/ttyUSB0 20 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    node_free /dev/ttyUSB0
}
check unplug-at-retry-prompt unplugged_at_retry_prompt

# A unit that never comes back: every retry reports it missing, at once; q leaves.
never_back() {
    fresh e all || return 1
    ask "unplug-after e 1"
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: retry" 30 && wait_gone /dev/ttyUSB0 10 || return 1
    : >/tmp/err
    echo >&4
    wait_for /tmp/err "present:" 20 || return 1
    : >/tmp/err
    echo >&4
    wait_for /tmp/err "present:" 20 && wait_for /tmp/err "/dev/ttyUSB0" 1 || return 1
    if grep -q " open /dev/tty[^U]" /tmp/log; then
        why="opened another device: $(grep ' open /dev/tty[^U]' /tmp/log | head -n 1)"
        return 1
    fi
    echo q >&4
    finish 10 && [ "$status" = 1 ] || { why="status $status after q"; return 1; }
    ! ls /run/lock/LCK..* >/dev/null 2>&1 || { why="lock file left"; return 1; }
}
check unit-never-back never_back

# The reset cycle over the real driver: two silent runs, the reset run (protocol 1 and
# 57600), then the operator's choice again with a unit that answers.
reset_cycle() {
    fresh f silent CIDF || return 1
    new_unit g && ask "reset g" || return 1
    start --cli --port 1 --protocol 3 --baud 9600 --log /tmp/log
    wait_for /tmp/out "outcome: retry" 30 || return 1
    echo >&4
    wait_for /tmp/out "outcome: reset-required" 30 || return 1
    echo >&4
    wait_for /tmp/out "outcome: reset-done" 30 || return 1
    bursts_are f "3x200@57600/8N1/none Gx200@57600/8N1/none 3x200@57600/8N1/none Gx200@57600/8N1/none 1x200@57600/8N1/none Jx200@57600/8N1/none" || return 1
    ask "unplug f" && wait_gone /dev/ttyUSB0 10 && ask "plug g CIDF" &&
        wait_node /dev/ttyUSB0 20 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    bursts_are g "3x200@57600/8N1/none Gx200@57600/8N1/none" && node_free /dev/ttyUSB0
}
check reset-cycle reset_cycle

# ended_by HOW STATUS: the program ended during a wait (a signal) or at the retry prompt
# (q); the node is free at once and no lock file is left.
ended_by() {
    fresh h silent || return 1
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/log " open /dev/ttyUSB0 " 20 || return 1
    case $1 in
    q) wait_for /tmp/out "outcome: retry" 30 && echo q >&4 || return 1 ;;
    *) sleep 1 && kill -"$1" "$pid" ;;
    esac
    finish 10 || return 1
    [ "$status" = "$2" ] || { why="status $status, not $2"; return 1; }
    node_free /dev/ttyUSB0
}
ended_by_q() { ended_by q 1; }
ended_by_term() { ended_by TERM 143; }
ended_by_int() { ended_by INT 130; }
ended_by_hup() { ended_by HUP 129; }
check ending-q ended_by_q
check ending-sigterm ended_by_term
check ending-sigint ended_by_int
check ending-sighup ended_by_hup

# Where no udev runs (a minimal system, a container), the list still shows the adapter's USB
# maker, product and serial number: read from sysfs, as udev itself reads them. Qt takes them
# from udev's database, empty then. udev runs again afterwards.
list_ports_without_udev() {
    udevadm control --exit
    rm -rf /run/udev
    fresh a all || return 1
    $CID --list-ports >/tmp/out 2>/tmp/err || { why="status $?"; return 1; }
    /usr/lib/systemd/systemd-udevd --daemon
    wait_for /tmp/out "^1 = /dev/ttyUSB0, QEMU QEMU USB SERIAL, serial CIDA$" 1
}
check list-ports-without-udev list_ports_without_udev

# The windows (offscreen, the real Form2 and Form1 with their controller): port 1 from the
# dialog, Start, the adapter pulled out in the protocol wait, the port message and the retry
# panel, the adapter back when the program says "replug", the retry button, success.
window() {
    fresh w all || return 1
    ask "unplug-after w 1"
    timeout -s KILL 150 /opt/cid/tst_usbwindow >/tmp/out 2>&1 &
    pid=$!
    wait_for /tmp/out "^replug$" 60 || return 1
    ask "plug w" || return 1
    finish 90 || return 1
    [ "$status" = 0 ] || { why="status $status: $(grep -a FAIL -A2 /tmp/out | head -n 3 | tr '\n' '|')"; return 1; }
    node_free /dev/ttyUSB0
}
check window window

# The checks below use the short waits (the real ones prove nothing more there): the protocol
# and baud-rate waits of a second each, a tenth of a second before a retry's first code.
SHORT_WAITS=1000,1000,100

# Another adapter of the same make takes the unit's node while the unit's adapter is out: the
# retry says the unit's adapter is not plugged in, lists the other without port 1's number and
# opens nothing (the other adapter receives no byte); the unit's adapter back, as
# /dev/ttyUSB1, the next retry finishes the run there.
another_adapter_on_the_old_node() {
    waits=$SHORT_WAITS
    fresh a silent "CIDA port=1" || return 1
    new_unit c || return 1
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: retry" 30 || return 1
    ask "unplug a" && wait_gone /dev/ttyUSB0 10 || return 1
    plugged /dev/ttyUSB0 c CIDX port=2 || return 1
    retried_missing && port_1_only "" || return 1
    wait_for /tmp/err "^present: .*/dev/ttyUSB0, QEMU QEMU USB SERIAL, serial CIDX" 1 &&
        received_none c || return 1
    # The same adapter (serial number, socket) with a unit that answers behind it.
    new_unit a2 && plugged /dev/ttyUSB1 a2 CIDA port=1 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/log " open /dev/ttyUSB1 port 1 " 1 && received_none c &&
        port_1_only ", serial CIDA" && node_free /dev/ttyUSB1
}
check another-adapter-on-the-old-node another_adapter_on_the_old_node

# Two adapters with serial numbers of their own, pulled out and plugged in again in several
# orders (so each takes the other's node, and the unit's comes back in the other's socket):
# port 1 keeps the unit's, wherever it is; the other never receives a byte; every list gives
# port 1 to the unit's adapter alone, and to none while it is out.
two_adapters() {
    waits=$SHORT_WAITS
    fresh a silent "CIDA port=1" || return 1
    new_unit b && plugged /dev/ttyUSB1 b CIDB port=2 || return 1
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: " 30 || return 1
    # The unit's out, the other's out, the other's in (as ttyUSB0): missing. The unit's in.
    ask "unplug a" && ask "unplug b" && wait_gone /dev/ttyUSB0 10 && wait_gone /dev/ttyUSB1 10 &&
        plugged /dev/ttyUSB0 b CIDB port=2 || return 1
    retried_missing && port_1_only "" && received_none b || return 1
    plugged /dev/ttyUSB1 a CIDA port=1 &&
        retried_run && wait_for /tmp/log " open /dev/ttyUSB1 port 1 " 1 || return 1
    # The other's out first, then the unit's; the unit's in first (ttyUSB0), then the other.
    ask "unplug b" && ask "unplug a" && wait_gone /dev/ttyUSB0 10 && wait_gone /dev/ttyUSB1 10 &&
        ask "plug a CIDA port=1" && wait_node /dev/ttyUSB0 20 &&
        plugged /dev/ttyUSB1 b CIDB port=2 || return 1
    opened=$(count /tmp/log " open /dev/ttyUSB0 port 1 ")
    retried_run && [ "$(count /tmp/log " open /dev/ttyUSB0 port 1 ")" -gt "$opened" ] ||
        { why="${why:-the retry did not open /dev/ttyUSB0}"; return 1; }
    # Both out; the other in the unit's socket (ttyUSB0), the unit's in the other's (ttyUSB1).
    ask "unplug a" && ask "unplug b" && wait_gone /dev/ttyUSB0 10 && wait_gone /dev/ttyUSB1 10 &&
        plugged /dev/ttyUSB0 b CIDB port=1 || return 1
    retried_missing || return 1
    plugged /dev/ttyUSB1 a CIDA port=2 || return 1
    opened=$(count /tmp/log " open /dev/ttyUSB1 port 1 ")
    retried_run && [ "$(count /tmp/log " open /dev/ttyUSB1 port 1 ")" -gt "$opened" ] ||
        { why="${why:-the retry did not open /dev/ttyUSB1}"; return 1; }
    echo q >&4
    finish 10 && [ "$status" = 1 ] || { why="status $status after q"; return 1; }
    received_none b && port_1_only ", serial CIDA" && node_free /dev/ttyUSB0 &&
        node_free /dev/ttyUSB1
}
check two-adapters two_adapters

# Twins without serial numbers (QEMU's serial= left empty) in two sockets: the one port 1
# opened is pulled out, and port 1 never moves onto the other; put back in its own socket it
# is found again, at whatever node (here /dev/ttyUSB2, as another program still holds
# /dev/ttyUSB0).
twins_without_serial_numbers() {
    waits=$SHORT_WAITS
    fresh t1 silent "- port=1" || return 1
    new_unit t2 && plugged /dev/ttyUSB1 t2 - port=2 || return 1
    for node in ttyUSB0 ttyUSB1; do
        usb=$(readlink -f /sys/class/tty/$node/device/../..)
        echo "$node: USB device $(basename "$usb"), serial \"$(cat "$usb/serial" 2>/dev/null)\""
        if [ -e "$usb/serial" ]; then
            why="$node has a serial number: $(cat "$usb/serial")"
            return 1
        fi
    done
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: " 30 || return 1
    # Opened here, before the unplug, and handed to the program that holds it.
    exec 6</dev/ttyUSB0
    sleep 600 <&6 &
    others="$others $!"
    exec 6<&-
    ask "unplug t1" && wait_gone /dev/ttyUSB0 10 || return 1
    retried_missing && port_1_only "" && received_none t2 || return 1
    new_unit t3 && plugged /dev/ttyUSB2 t3 - port=1 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/log " open /dev/ttyUSB2 port 1 " 1 && received_none t2
}
check twins-without-serial-numbers twins_without_serial_numbers

# Clones that share one serial number, in two fixed sockets: with the one port 1 opened out,
# a retry, the other unplugged and plugged in again (taking /dev/ttyUSB0), another retry:
# neither puts port 1's codes on the other clone; once port 1's own is back in its socket,
# the retry finishes the run there.
clones_sharing_a_serial_number() {
    waits=$SHORT_WAITS
    fresh k1 silent "CIDCLONE port=1" || return 1
    new_unit k2 && plugged /dev/ttyUSB1 k2 CIDCLONE port=2 || return 1
    start --cli --port 1 --log /tmp/log
    wait_for /tmp/out "outcome: " 30 || return 1
    ask "unplug k1" && wait_gone /dev/ttyUSB0 10 || return 1
    retried_missing && port_1_only "" && received_none k2 || return 1
    ask "unplug k2" && wait_gone /dev/ttyUSB1 10 &&
        plugged /dev/ttyUSB0 k2 CIDCLONE port=2 || return 1
    retried_missing && port_1_only "" && received_none k2 || return 1
    new_unit k3 && plugged /dev/ttyUSB1 k3 CIDCLONE port=1 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/log " open /dev/ttyUSB1 port 1 " 1 && received_none k2
}
check clones-sharing-a-serial-number clones_sharing_a_serial_number

# A CDC-ACM device: g_serial on the guest's dummy_hcd gives /dev/ttyACM0, driven by the
# kernel's cdc_acm; its far end /dev/ttyGS0 is relayed to the host's unit over /dev/ttyS2.
# With no ttyUSB present, port 1 opens /dev/ttyACM0 and a whole run succeeds; then, in a
# second program, the gadget's cable is pulled (g_serial removed) in the protocol wait: the port
# message names /dev/ttyACM0 and the retry panel shows; with the cable back (as /dev/ttyACM1,
# since another program still holds /dev/ttyACM0), the retry finds it and succeeds.
cdc_acm() {
    waits=1500,1500,100
    new_unit m && ask "uart m" || return 1
    gadget_on 1 CIDACM && relay_start 0 || return 1
    [ ! -e /dev/ttyUSB0 ] || { why="a ttyUSB is present"; return 1; }
    ask "reset m"
    start --cli --port 1 --log /tmp/log
    exec 4>&-
    finish 30 && [ "$status" = 0 ] || { why="status ${status:-none} of the whole run"; return 1; }
    wait_for /tmp/log " open /dev/ttyACM0 port 1 " 1 || return 1
    ask "commands m" && [ "$answer" = "ok 1x200 Jx200" ] ||
        { why="the unit saw \"${answer#ok }\""; return 1; }
    ask "reset m"
    exec 6</dev/ttyACM0
    sleep 600 <&6 &
    others="$others $!"
    exec 6<&-
    start --cli --port 1 --log /tmp/log
    ask "await m 1 30" && acm_unplug || return 1
    wait_for /tmp/out "outcome: retry" 30 && wait_for /tmp/err "^present: " 5 &&
        wait_gone /dev/ttyACM0 10 || return 1
    [ "$(sed -n 2p /tmp/err)" = /dev/ttyACM0 ] || { why="names $(sed -n 2p /tmp/err)"; return 1; }
    wait_for /tmp/err "^The unit went away" 1 && port_1_only "" || return 1
    acm_replug /dev/ttyACM1 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    wait_for /tmp/log " open /dev/ttyACM1 port 1 " 1 && node_free /dev/ttyACM1
}
check cdc-acm cdc_acm

# A two-port adapter: g_serial with two CDC-ACM ports, one USB device and one serial number,
# /dev/ttyACM0 (interface 0) and /dev/ttyACM1 (interface 2). Port 1 opens the first; its
# cable pulled in the protocol wait and put back, the retry opens the first again. The same
# for port 2 and the second. The other port's far end receives nothing throughout.
two_port_gadget_run() {
    port=$1
    node=/dev/ttyACM$((port - 1))
    relay_start $((port - 1)) || return 1
    ask "reset m"
    start --cli --port "$port" --log /tmp/log
    ask "await m 1 30" && acm_unplug || return 1
    wait_for /tmp/out "outcome: retry" 30 && wait_gone /dev/ttyACM0 10 &&
        wait_gone /dev/ttyACM1 10 || return 1
    acm_replug /dev/ttyACM1 || return 1
    echo >&4
    wait_for /tmp/out "outcome: success" 30 || return 1
    exec 4>&-
    finish 10 && [ "$status" = 0 ] || { why="status $status"; return 1; }
    [ "$(count /tmp/log " open /dev/")" = 2 ] && [ "$(count /tmp/log " open $node port $port ")" = 2 ] ||
        { why="port $port opened $(grep -a ' open /dev/' /tmp/log | sed 's/.* open //' | tr '\n' ',')"; return 1; }
    relay_stop
    if [ -s /tmp/gs-other ]; then
        why="the other port received $(wc -c </tmp/gs-other) bytes"
        return 1
    fi
}
two_port_gadget() {
    waits=1500,1500,100
    rm -f /tmp/gs-other
    new_unit m && ask "uart m" || return 1
    gadget_on 2 CIDACM2 && wait_node /dev/ttyACM1 10 || return 1
    two_port_gadget_run 1 && two_port_gadget_run 2
}
check two-port-gadget two_port_gadget

# The plug-event fuzzer (tests/usb-vm/fuzz.py makes the sequences): three adapters (A and B
# with serial numbers, N without) plugged in, pulled out and plugged in again at the moments
# of runs and retry prompts the host's plan names, with the unit answering, silent or gone.
# After each sequence: no byte reached an adapter other than the one port 1 opened first,
# the program ended with the status the plan foresaw (a documented one), every retry that
# found the unit's adapter out said so and opened nothing, every list gave port 1 to that
# adapter alone, no lock file is left, and every adapter's line settings are those it had
# before the program touched it.
FUZZ_WAITS=1000,1000,100

# fuzz_settle: the adapters the host has plugged in are all there, as udev made them; each
# new one gets line settings of its own (2400 7E2), and each one seen before still has them.
fuzz_settle() {
    ask plugged || return 1
    n=200
    while [ "$(ls /dev/ttyUSB* 2>/dev/null | wc -l)" != "${answer#ok }" ]; do
        n=$((n - 1))
        [ $n -gt 0 ] || { why="not ${answer#ok } adapters after 20 s: $(ls /dev/ttyUSB* 2>/dev/null | tr '\n' ' ')"; return 1; }
        sleep 0.1
    done
    udevadm settle --timeout=10
    for node in /dev/ttyUSB*; do
        [ -c "$node" ] || continue
        usb=$(readlink -f "/sys/class/tty/${node#/dev/}/device/../..")
        key="${node#/dev/}-$(cat "$usb/devnum" 2>/dev/null)"
        if [ -f "/tmp/marks/$key" ]; then
            now=$(stty -g <"$node" 2>&1)
            if [ "$now" != "$(cat "/tmp/marks/$key")" ]; then
                why="the line settings of $node changed: $now, not $(cat "/tmp/marks/$key")"
                return 1
            fi
        else
            stty 2400 cs7 parenb -parodd cstopb <"$node" &&
                stty -g <"$node" >"/tmp/marks/$key" || { why="stty on $node failed"; return 1; }
        fi
    done
}

# fuzz_event MOMENT:ACTION:ADAPTER[:SOCKET]: asks the host for it now.
fuzz_event() {
    ask "ev $(echo "$1" | tr ':' ' ')"
}

# fuzz_armed EVENTS: the events as requests for "arm".
fuzz_armed() {
    for event in $1; do printf 'ev %s;' "$(echo "$event" | tr ':' ' ')"; done
}

# fuzz_run EXPECT: one run of the plan (the program's start, or a retry) with the events
# gathered for it; EXPECT: run (a panel, or the end of the program), missing or any.
fuzz_run() {
    for event in $fz_r; do fuzz_event "$event" && fuzz_settle || return 1; done
    ask "reset f$fz_unit" || return 1
    [ -z "$fz_p" ] || ask "arm f$fz_unit 1 $(fuzz_armed "$fz_p")" || return 1
    [ -z "$fz_b" ] || ask "arm f$fz_unit 2 $(fuzz_armed "$fz_b")" || return 1
    outcomes=$(count /tmp/out "^outcome: ")
    missing=$(count /tmp/err "is not plugged in")
    opened=$(count /tmp/log " open /dev/")
    if [ -z "$pid" ]; then
        start --cli --port 1 --log /tmp/log
    elif alive; then
        echo >&4
    else
        why="the program ended before run $fz_runs"
        return 1
    fi
    fz_runs=$((fz_runs + 1))
    for event in $fz_s; do fuzz_event "$event" || return 1; done
    n=300
    while :; do
        panel=no
        [ "$(count /tmp/out "^outcome: ")" = "$outcomes" ] && alive || panel=yes
        said=no
        [ "$(count /tmp/err "is not plugged in")" = "$missing" ] || said=yes
        case $1-$panel-$said in
        run-yes-*|missing-*-yes|any-yes-*|any-*-yes) break ;;
        missing-yes-*)
            why="run $fz_runs: a run, or the end, with the unit's adapter out: $(tail -n 2 /tmp/out | tr '\n' '|')"
            return 1 ;;
        esac
        n=$((n - 1))
        [ $n -gt 0 ] || { why="run $fz_runs ($1) did not end within 30 s: $(tail -c 200 /tmp/err | tr '\n' '|')"; return 1; }
        sleep 0.1
    done
    if [ "$1" = missing ]; then
        wait_for /tmp/err "^present: " 5 || return 1
        if [ "$(count /tmp/log " open /dev/")" != "$opened" ]; then
            why="run $fz_runs opened with the unit's adapter out: $(grep -a ' open /dev/' /tmp/log | tail -n 1)"
            return 1
        fi
    fi
    ask "disarm f$fz_unit" || return 1
    if [ "$1" = run ] && [ "$answer" != "ok 0" ]; then
        why="run $fz_runs ended before ${answer#ok } of its events (armed on the unit's bursts)"
        return 1
    fi
    fz_r="" fz_s="" fz_p="" fz_b=""
    fuzz_settle
}

# fuzz_end STATUSES: q when the program still runs; its status is one of those foreseen,
# and one that --help documents.
fuzz_end() {
    if alive; then echo q >&4; fi
    exec 4>&-
    finish 10 || return 1
    case $1 in *"$status"*) ;; *)
        why="status $status, not $(echo "$1" | sed 's/./& or /g; s/ or $//')"; return 1 ;;
    esac
    [ -s /tmp/statuses ] || $CID --help | sed -n '/^Exit status:/,/^$/p' >/tmp/statuses
    grep -q "^  $status " /tmp/statuses ||
        { why="status $status, which --help does not document"; return 1; }
    ask "fuzz-check $fz_unit" || return 1
    fuzz_settle || return 1
    for dir in $LOCKS; do
        if ls "$dir"/LCK..* >/dev/null 2>&1; then
            why="lock file left: $(ls "$dir"/LCK..*)"
            return 1
        fi
    done
    if [ "$fz_unit" = N ]; then
        numbered_1 >/tmp/port1
        if grep -aq ', serial ' /tmp/port1; then
            why="port 1 given to another device: $(grep -a ', serial ' /tmp/port1 | head -n 1)"
            return 1
        fi
    else
        port_1_only ", serial CIDF$fz_unit"
    fi
}

# fuzz_sequence I: plays the plan of sequence I. When a step fails, what reached the wrong
# adapter (if anything did) comes first in the reason.
fuzz_sequence() {
    fuzz_play "$1" && return 0
    failed=$why
    if [ -n "$fz_unit" ] && ! ask "fuzz-check $fz_unit"; then
        failed="${why#host: err }; $failed"
    fi
    why=$failed
    return 1
}

fuzz_play() {
    fz_unit=""
    ask "fuzz-plan $1" || return 1
    plan=${answer#ok }
    echo "plan: $plan"
    rm -rf /tmp/marks
    mkdir /tmp/marks
    waits=$FUZZ_WAITS
    fz_r="" fz_s="" fz_p="" fz_b="" fz_runs=0
    for word in $plan; do
        case $word in
        behaviour=*)
            fz_behaviour=${word#*=}
            ;;
        unit=*)
            fz_unit=${word#*=}
            for x in A B N; do
                scenario=all
                [ $x = "$fz_unit" ] && [ "$fz_behaviour" != answering ] && scenario=silent
                ask "unit f$x $scenario" && units="$units f$x" || return 1
            done
            ;;
        start=*)
            # One at a time, so the first is /dev/ttyUSB0.
            for x in $(echo "${word#*=}" | tr ',' ' '); do
                fuzz_event "-:plug:$x" && fuzz_settle || return 1
            done
            ;;
        R:*) fz_r="$fz_r $word" ;;
        S:*) fz_s="$fz_s $word" ;;
        P:*) fz_p="$fz_p $word" ;;
        B:*) fz_b="$fz_b $word" ;;
        expect:*) fuzz_run "${word#expect:}" || return 1 ;;
        end:*) fuzz_end "${word#end:}" || return 1 ;;
        esac
    done
}

ask fuzz-count
fuzz_sequences=${answer#ok }
i=0
while [ "$i" -lt "$fuzz_sequences" ]; do
    check "fuzz-$((i + 1))" fuzz_sequence "$i"
    i=$((i + 1))
done

# Over the sequences, every action (plug, unplug, plug in again) met every moment (the
# protocol wait, the baud-rate wait, the retry prompt, a retry's start) at least once.
fuzz_coverage() {
    ask fuzz-coverage
}
check fuzz-coverage fuzz_coverage
