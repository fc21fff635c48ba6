# The checks inside the virtual machine (busybox sh). Each asks the host for what only the
# host can do (a unit at the far end, plugging and unplugging the adapter, what the unit saw)
# over the second serial line, one line each way, and reports its result the same way.
CID=/opt/cid/cid-setup
LOCKS="/run/lock /tmp"

exec 3<>/dev/ttyS1
stty -F /dev/ttyS1 raw -echo 115200
for word in $(cat /proc/cmdline); do
    case $word in cid.waits=*) export CID_TEST_WAITS_MS=${word#cid.waits=} ;; esac
done
export LANGUAGE=en HOME=/root QT_QPA_PLATFORM=offscreen

# ask REQUEST...: the host's answer in $answer; false unless it begins with "ok".
ask() {
    echo "$*" >&3
    read -r -t 60 answer <&3 || answer="err no answer to: $*"
    case $answer in ok*) return 0 ;; *) why="host: $answer"; return 1 ;; esac
}
ask hello

# check NAME FUNCTION: runs it and reports; the function leaves a reason in $why.
check() {
    why=""
    rm -f /tmp/out /tmp/err /tmp/log
    echo "==== $1"
    if $2; then
        ask "pass $1"
    else
        ask "fail $1 $(echo "${why:-failed}" | tr '\n' '|')"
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
    for unit in $units; do ask "drop $unit"; done
    units=""
    wait_gone /dev/ttyUSB0 10
    wait_gone /dev/ttyUSB1 10
}

# fresh NAME SCENARIO [SERIAL]: a unit behind an adapter plugged in as /dev/ttyUSB0.
fresh() {
    ask "unit $1 $2" || return 1
    units="$units $1"
    ask "plug $1 $3" && wait_node /dev/ttyUSB0 20 && ask "reset $1"
}

# in FILE PATTERN: how many lines of the file hold it.
count() {
    grep -ac -- "$2" "$1" 2>/dev/null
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

# start ARGS...: the program in the background, its input a pipe held open on fd 4.
start() {
    rm -f /tmp/in /tmp/out /tmp/err /tmp/log
    mkfifo /tmp/in
    timeout -s KILL 150 "$CID" "$@" </tmp/in >/tmp/out 2>/tmp/err &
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

. /checks/guest-checks.sh
ask done
