# shellcheck shell=bash
# Sourced by the checks that run the windows on a virtual X server of their own: a scratch
# folder removed on the way out with every process the check started (add their ids to pids),
# waits for a state with a generous deadline, and the X server itself. The check defines
# fail() before it sources this file when it wants its own wording.

# Every wait is for a state, with this deadline (seconds), never for a time: on a loaded
# machine an X server or a window manager may take seconds.
deadline=${deadline:-60}
declare -F fail >/dev/null || fail() {
    echo "FAIL: $*"
    exit 1
}

# need_tools TOOL...: skips the check (CTest's SKIP) when one of them is not installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "SKIP: $tool is not installed"
            exit 0
        }
    done
}

# Polls the command until it succeeds, for at most $deadline seconds: whether it did.
within_deadline() {
    local end=$((SECONDS + deadline))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# wait_for WHAT COMMAND...: the same, failing with what did not come.
wait_for() {
    local what=$1
    shift
    within_deadline "$@" || fail "$what (waited ${deadline}s)"
}

scratch=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# start_x_server: an X server of this check's own; sets DISPLAY and xvfb (its process id) once
# it answers. The display number is taken with the server's own lock file (/tmp/.XN-lock): a
# number in use makes the server end at once, and the next is tried. (Xvfb's -displayfd takes
# no lock, and where the system has no abstract sockets two servers started at once can end up
# on one socket: checks run in parallel then talked to each other's server.) -noreset: by
# default the server starts itself anew whenever its last client leaves, and refuses
# connections meanwhile; the window manager, started right after the probe that saw the
# server answer, then found no display, now and then, on a loaded machine.
start_x_server() {
    local number
    for number in $(seq 20 99); do
        Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        xvfb=$!
        if within_deadline x_server_answers "$number" "$xvfb" &&
            [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb" ]; then
            pids+=("$xvfb")
            export DISPLAY=:$number
            return 0
        fi
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    done
    fail "no X server could start"
}

# x_server_answers NUMBER PID: the server on that display answers, or the one started has ended
# (its number was taken). Whose server answers, the lock file says (it holds the owner's id).
x_server_answers() {
    kill -0 "$2" 2>/dev/null || return 0
    xwininfo -display ":$1" -root >/dev/null 2>&1
}
