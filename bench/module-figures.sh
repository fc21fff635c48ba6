#!/usr/bin/env bash
# What the window module buys: the program as it is built on POSIX systems (the windows in a
# module loaded only when windows are wanted) against the same program with the windows linked
# in (CID_WINDOWS_MODULE=OFF, as on Windows). Prints the headless start-up and peak memory, the
# libraries the headless mode loads and the Debian packages they come from, and the start-up
# to the first window of both.
# Usage: bench/module-figures.sh   (installs what it needs; Release trees build/bench and
# build/bench-linked)
set -euo pipefail
. "$(dirname "$0")/../scripts/debian-packages.sh"
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES libx11-dev xvfb x11-utils hyperfine time
. "$(dirname "$0")/build-release.sh" cid-setup cid-setup-gui bench_startup_time
linked=build/bench-linked
cmake -S . -B "$linked" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
    -DCID_BUILD_BENCHMARKS=OFF -DCID_WINDOWS_MODULE=OFF >/dev/null
cmake --build "$linked" --target cid-setup >/dev/null
module_program=$build/app/cid-setup
linked_program=$linked/app/cid-setup

echo "== headless start-up: cid-setup --list-ports (hyperfine)"
hyperfine -N --warmup 5 --runs 60 --style basic \
    -n module "$module_program --list-ports" -n linked "$linked_program --list-ports" 2>&1 |
    grep -E 'module|linked|Time|±' || true

echo "== headless peak memory (kB, /usr/bin/time), median of 9"
peak() {
    for _ in 1 2 3 4 5 6 7 8 9; do
        /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
    done | sort -n | sed -n 5p
}
printf '%-10s %8s\n' module "$(peak "$module_program" --list-ports)" \
    linked "$(peak "$linked_program" --list-ports)"

echo "== libraries the headless mode loads (ldd), and where they come from"
libraries() { ldd "$1" | awk '$3 ~ /^\// {print $3}' | sort; }
for variant in module linked; do
    program=${variant}_program
    printf '%-10s %3d libraries\n' "$variant" "$(libraries "${!program}" | wc -l)"
done
echo "packages the linked program needs beyond the module's program:"
comm -13 <(libraries "$module_program") <(libraries "$linked_program") |
    xargs -r -n1 readlink -f | { xargs -r dpkg -S 2>/dev/null || true; } | cut -d: -f1 |
    sort -u | tr '\n' ' '
echo

echo "== start-up to the port dialog on Xvfb (ms): median, best of 41, in turn"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
runtime=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime \
    "$build/bench/bench_startup_time" 41 "$module_program" "$linked_program" |
    paste <(printf '%s\n' module linked) -
