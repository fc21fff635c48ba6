#!/usr/bin/env bash
# Peak resident memory (VmHWM, kB) of the program itself through a whole simulated run, driven
# as an operator would on the X server named by DISPLAY: OK on the port dialog, Start on the
# main window, then the run with its real waits until the success panel. Prints one line:
#   PROGRAM_KB BARE_KB LABEL_KB
# (the bare Qt window, and the bare window with one Persian label, each once shown).
# Usage: bench/peak-memory.sh BUILD_DIR   (needs DISPLAY and xdotool; called by figures.sh)
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=

# VmHWM of a process, in kB.
peak() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

. "$(dirname "$0")/../tests/ui-centre.sh"

# The program in a folder of its own, so it reads and writes its own Setting.ini.
cp "$build/app/cid-setup" "$build/app/cid-setup-gui.so" "$work/"
"$work/cid-setup" --simulate --log "$work/traffic.log" 2>/dev/null &
pid=$!
dialog=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name . | head -1)
sleep 0.5 # let the dialog take its first activation (it loads the main window then)
read -r x y < <(centre Form2 Command1)
xdotool mousemove --window "$dialog" "$x" "$y" click 1
for _ in $(seq 100); do # the main window replaces the dialog
    main=$(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null | grep -vx "$dialog" |
        head -1 || true)
    [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || { echo "peak-memory.sh: the main window did not appear" >&2; exit 1; }
sleep 0.3
read -r x y < <(centre Form1 Command1)
xdotool mousemove --window "$main" "$x" "$y" click 1
# The run with the program's own waits, then the port is closed: at most two minutes.
for _ in $(seq 1200); do
    grep -q ' close$' "$work/traffic.log" 2>/dev/null && break
    sleep 0.1
done
grep -q ' close$' "$work/traffic.log" ||
    { echo "peak-memory.sh: the run did not end within two minutes" >&2; exit 1; }
# The writes the log's "tx" lines count ("tx 200 x 31 |1|": 200 writes of one byte).
sent=$(awk '$2 == "tx" {n += $3} END {print n + 0}' "$work/traffic.log" 2>/dev/null) || sent=0
[ "$sent" -ge 200 ] || { echo "peak-memory.sh: the run did not happen ($sent writes)" >&2; exit 1; }
sleep 0.5 # the success panel is drawn
program=$(peak "$pid")
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# Run in a command substitution, where the EXIT trap does not reach: ends its window itself.
window() {
    "$build/bench/bench_bare_window" "$@" &
    local shown=0
    timeout 20 xdotool search --sync --onlyvisible --pid "$!" --name . >/dev/null && shown=1
    [ "$shown" = 1 ] && sleep 0.5 && peak "$!"
    kill "$!"
    wait "$!" 2>/dev/null || true
    [ "$shown" = 1 ] || { echo "peak-memory.sh: the bare window did not show" >&2; return 1; }
}
bare=$(window)
label=$(window --label)
echo "$program $bare $label"
