#!/usr/bin/env bash
# What looking at the ports present costs the program, beside c455ce9 (the program before
# devices' identities, which looked at the ports only for the rule and for errors) built and
# measured in the same run:
#   - the CPU (user + system) of whole headless runs against the simulated unit
#     (`--cli --simulate`, the program's real waits), each program in turn, median of RUNS;
#   - the file-system calls of one such run (`strace -f -c`), and all its system calls;
#   - from OK on the port dialog to the main window shown against the simulated unit (Xvfb,
#     the click through XTest), median of 21, and start-up to the port dialog (median of 41),
#     with the window with one Persian label as the floor;
#   - how one look at the ports grows with the terminals present: describedPorts over a fake
#     sysfs of 50, 500 and 5000 terminals, and numberPorts over what it gives.
# Usage: bench/port-lookup-figures.sh [RUNS]   (installs what it needs; builds a Release tree in
# build/bench, and c455ce9's program from `git archive` in build/bench-c455ce9, kept for the
# next time). CID_BENCH_PROGRAM=FOLDER measures the cid-setup and cid-setup-gui.so in FOLDER
# (another build, say) as "now".
set -euo pipefail
runs=${1:-5}
before=c455ce9
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/debian-packages.sh"
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES libx11-dev libxtst-dev xvfb dbus-daemon strace
# shellcheck source=bench/build-release.sh
. "$here/bench/build-release.sh" cid-setup cid-setup-gui bench_bare_window bench_startup_time \
    bench_ok_to_main_window bench_run_cpu bench_port_lookup
build=$here/${build:?}

# The program as it was: its sources as committed, built once.
old=$here/build/bench-$before
if [ ! -x "$old/build/app/cid-setup" ]; then
    rm -rf "$old"
    mkdir -p "$old/src"
    git -C "$here" archive "$before" | tar -x -C "$old/src"
    cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCID_BUILD_TESTS=OFF -DCID_BUILD_BENCHMARKS=OFF >/dev/null
    nice cmake --build "$old/build" -j2 --target cid-setup cid-setup-gui >/dev/null
fi

# Each program in a folder of its own, so that each reads and writes its own Setting.ini.
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/now" "$work/old" "$work/runtime"
chmod 700 "$work/runtime"
program=${CID_BENCH_PROGRAM:-$build/app}
cp "$program/cid-setup" "$program/cid-setup-gui.so" "$work/now/"
cp "$old/build/app/cid-setup" "$old/build/app/cid-setup-gui.so" "$work/old/"
now_program=$work/now/cid-setup
old_program=$work/old/cid-setup

row() { printf '%-46s %12s %12s %8s %8s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row "figure" "now" "$before" "ratio" "goal"

# The CPU of whole runs, taken in turn.
mapfile -t cpu < <("$build/bench/bench_run_cpu" "$runs" "$now_program --cli --simulate" \
    "$old_program --cli --simulate")
read -r now_cpu now_runs <<<"${cpu[0]}"
read -r old_cpu old_runs <<<"${cpu[1]}"
row "CPU of a whole --cli --simulate run (ms)" "$now_cpu" "$old_cpu" \
    "$(ratio "$now_cpu" "$old_cpu")" "1.10"
printf '  %-44s %s\n' "each run, now (ms)" "$now_runs" "each run, $before (ms)" "$old_runs"

# The calls of one run, those of the file system among them.
read -r now_fs now_all < <("$here/bench/fs-calls.sh" "$now_program")
read -r old_fs old_all < <("$here/bench/fs-calls.sh" "$old_program")
row "file-system calls of a --simulate run (strace)" "$now_fs" "$old_fs" \
    "$(ratio "$now_fs" "$old_fs")" "300"
row "  all system calls" "$now_all" "$old_all" "$(ratio "$now_all" "$old_all")" ""

# The windows, on a private X server with a session bus, as on a desktop.
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
. "$here/tests/ui-centre.sh"
read -r ok_x ok_y < <(centre Form2 Command1)
mapfile -t ok < <(dbus-run-session -- "$build/bench/bench_ok_to_main_window" 21 "$ok_x" "$ok_y" \
    "$now_program --simulate" "$old_program --simulate" 2> >(grep -v 'fd limit' >&2))
mapfile -t startup < <(dbus-run-session -- "$build/bench/bench_startup_time" 41 "$now_program" "$old_program" \
    "$build/bench/bench_bare_window --label" 2> >(grep -v 'fd limit' >&2))
median() { read -r value _ <<<"$1" && echo "$value"; }
row "OK to the main window, median (ms)" "$(median "${ok[0]}")" "$(median "${ok[1]}")" \
    "$(ratio "$(median "${ok[0]}")" "$(median "${ok[1]}")")" "1.00"
row "start-up to the port dialog, median (ms)" "$(median "${startup[0]}")" \
    "$(median "${startup[1]}")" "$(ratio "$(median "${startup[0]}")" "$(median "${startup[1]}")")" ""
row "  against a window with one label" "$(median "${startup[0]}")" \
    "$(median "${startup[2]}")" "$(ratio "$(median "${startup[0]}")" "$(median "${startup[2]}")")" \
    "1.00"

echo
echo "one look at the ports present (describedPorts) and their numbering, by terminals present:"
"$build/bench/bench_port_lookup" 50 500 5000
