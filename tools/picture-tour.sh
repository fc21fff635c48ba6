#!/usr/bin/env bash
# Renders the README's picture tour (docs/pictures) from the real windows, offscreen; the
# panels come from real runs against the simulated unit. Run it after changing a window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tour -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
    -DCID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/tour --target cid-render-windows >/dev/null
QT_QPA_PLATFORM=offscreen build/tour/tools/cid-render-windows docs/pictures 2>/dev/null
ls docs/pictures
