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
    ask "unit d all" && units="$units d"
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
    ask "unit g all" && units="$units g" && ask "reset g" || return 1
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
