# The checks, in the order they run; one adapter and unit at a time unless said otherwise.

# Port 1 without a pattern opens the adapter; a whole run; 200 codes of each kind arrive
# at the far end at 57600 8N1 without flow control, as the driver told the adapter.
whole_run() {
    ask unit a all && ask plug a && wait_node /dev/ttyUSB0 20 || return 1
    ask reset a
    start --cli --port 1 --log /tmp/log
    exec 4>&-
    finish 30 || return 1
    [ "$status" = 0 ] || { why="status $status: $(cat /tmp/err)"; return 1; }
    wait_for /tmp/out "outcome: success" 1 || return 1
    wait_for /tmp/log " open /dev/ttyUSB0 port 1 57600,N,8,1" 1 || return 1
    bursts_are a "1x200@57600/8N1/none Jx200@57600/8N1/none" || return 1
    node_free /dev/ttyUSB0
}
check whole-run whole_run

list_ports() {
    $CID --list-ports >/tmp/out 2>/tmp/err || { why="status $?: $(cat /tmp/err)"; return 1; }
    cat /tmp/out
    wait_for /tmp/out "^1 = /dev/ttyUSB0, QEMU QEMU USB SERIAL, serial CIDA$" 1
}
check list-ports list_ports
