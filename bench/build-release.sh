# Sourced by the figure scripts: builds the named targets in a Release tree, build/bench, and
# leaves its path in $build.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_TESTS=OFF \
    -DCID_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target "$@" >/dev/null
