#!/usr/bin/env bash
# One table of the program's speed and footprint, each measured beside its floor in the same
# run (these machines are noisy): start-up to the first window on an X server (Xvfb) against a
# bare Qt 6 window built in the same tree (and cutecom where installed); peak memory through
# a whole simulated run, driven through the windows, against the bare window's; CPU per
# configuration run; how late the timed wait ends; the file-system calls of a headless run; how
# a look at the ports present grows with the terminals; the reply parser's throughput.
# Usage: bench/figures.sh   (installs what it needs; builds a Release tree in build/bench)
set -euo pipefail
. "$(dirname "$0")/../scripts/debian-packages.sh"
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES libbenchmark-dev libx11-dev xvfb xdotool dbus-daemon \
    strace
. "$(dirname "$0")/build-release.sh" cid-setup cid-setup-gui cid-unit-sim bench_bare_window \
    bench_startup_time bench_run_cost bench_reply_parser bench_port_lookup
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
runtime=$(mktemp -d)
settings=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime" "$settings"' EXIT
sleep 1
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
cp "$build/app/cid-setup" "$build/app/cid-setup-gui.so" "$settings/" # its own Setting.ini
commands=("$settings/cid-setup" "$build/bench/bench_bare_window"
    "$build/bench/bench_bare_window --label")
if command -v cutecom >/dev/null; then commands+=("$(command -v cutecom)"); fi
# All started in turn, round after round, so the machine's ups and downs weigh on each alike.
# As on a desktop, with a session bus (a private one); then on a bare X server without one,
# where Qt first tries to start a bus (it forks dbus-launch) and waits for that to fail.
mapfile -t startup < <(dbus-run-session -- "$build/bench/bench_startup_time" 41 \
    "${commands[@]}" 2> >(grep -v 'fd limit' >&2))
mapfile -t nobus < <(env -u DBUS_SESSION_BUS_ADDRESS "$build/bench/bench_startup_time" 41 \
    "${commands[@]}")
row() { printf '%-46s %12s %12s %8s\n' "$@"; }
median() { read -r value _ <<<"$1" && echo "$value"; }
startupRow() { # what, cid-setup's line, the floor's line
    local program floor
    program=$(median "$2")
    floor=$(median "$3")
    row "$1" "$program" "$floor" "$(ratio "$program" "$floor")"
}
row "figure" "cid-setup" "floor" "ratio"
startupRow "start-up to the port dialog, median (ms)" "${startup[0]}" "${startup[1]}"
startupRow "  against a window with one label" "${startup[0]}" "${startup[2]}"
if [ "${#startup[@]}" -gt 3 ]; then
    startupRow "  against cutecom" "${startup[0]}" "${startup[3]}"
fi
startupRow "start-up without a session bus (ms)" "${nobus[0]}" "${nobus[1]}"
startupRow "  against a window with one label" "${nobus[0]}" "${nobus[2]}"
read -r program_rss bare_rss label_rss < <("$(dirname "$0")/peak-memory.sh" "$build")
row "peak memory through a whole run (kB)" "$program_rss" "$bare_rss" \
    "$(ratio "$program_rss" "$bare_rss")"
row "  against a window with one label" "$program_rss" "$label_rss" \
    "$(ratio "$program_rss" "$label_rss")"
run=$("$build/bench/bench_run_cost" 3 2>/dev/null)
awk '/configuration run/ {printf "%-46s %12s %12s\n", "CPU of " $1 " " $2 " " $3 " (ms)", $5, "goal 15"}' <<<"$run"
awk '/ ms +[0-9]+ / {printf "%-46s %12s %12s\n", "timed wait " $1 " ms: least/most late", $4 "/" $5, "goal 0/15ms"}' <<<"$run"
read -r fs_calls _ < <("$(dirname "$0")/fs-calls.sh" "$settings/cid-setup")
row "file-system calls of a --simulate run" "$fs_calls" "goal 300" ""
echo
"$build/bench/bench_port_lookup" 50 500 5000
echo
"$(dirname "$0")/parser-figures.sh"
