#!/usr/bin/env bash
# One table of the program's speed and footprint, each measured beside its floor in the same
# run (these machines are noisy): start-up to the first window on an X server (Xvfb) against a
# bare Qt 6 window built in the same tree (and cutecom where installed); peak memory through
# whole simulated runs against the bare window's; CPU per configuration run; how late the
# timed wait ends; the reply parser's throughput.
# Usage: bench/figures.sh   (needs xvfb; builds a Release tree in build/bench)
set -euo pipefail
. "$(dirname "$0")/build-release.sh" cid-setup cid-setup-gui cid-unit-sim bench_bare_window \
    bench_startup_time bench_run_cost bench_reply_parser
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
runtime=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
settings=$(mktemp -d)
cp "$build/app/cid-setup" "$build/app/cid-setup-gui.so" "$settings/" # its own Setting.ini
read -r program_median program_best < <("$build/bench/bench_startup_time" 15 "$settings/cid-setup")
read -r bare_median bare_best < <("$build/bench/bench_startup_time" 15 "$build/bench/bench_bare_window")
read -r label_median _ < <("$build/bench/bench_startup_time" 15 "$build/bench/bench_bare_window" --label)
rm -rf "$settings"
printf '%-44s %12s %12s %8s\n' "figure" "cid-setup" "floor" "ratio"
printf '%-44s %12s %12s %8s\n' "start-up to the port dialog, median (ms)" "$program_median" \
    "$bare_median" "$(ratio "$program_median" "$bare_median")"
printf '%-44s %12s %12s %8s\n' "start-up against a window with one label" "$program_median" \
    "$label_median" "$(ratio "$program_median" "$label_median")"
if command -v cutecom >/dev/null; then
    read -r cutecom_median _ < <("$build/bench/bench_startup_time" 15 "$(command -v cutecom)")
    printf '%-44s %12s %12s %8s\n' "start-up against cutecom, median (ms)" "$program_median" \
        "$cutecom_median" "$(ratio "$program_median" "$cutecom_median")"
fi
run=$("$build/bench/bench_run_cost" 3 2>/dev/null)
bare_rss=$("$build/bench/bench_bare_window" --rss | awk '{print $2}')
program_rss=$(awk '/peak memory/ {print $7}' <<<"$run")
printf '%-44s %12s %12s %8s\n' "peak memory, window + 3 runs (kB)" "$program_rss" "$bare_rss" \
    "$(ratio "$program_rss" "$bare_rss")"
awk '/configuration run/ {printf "%-44s %12s %12s\n", "CPU of " $1 " " $2 " " $3 " (ms)", $5, "goal 15"}' <<<"$run"
awk '/ ms +[0-9]+ / {printf "%-44s %12s %12s\n", "timed wait " $1 " ms: least/most late", $4 "/" $5, "goal 0/15ms"}' <<<"$run"
echo
"$(dirname "$0")/parser-figures.sh"
