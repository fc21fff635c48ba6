#!/usr/bin/env bash
# The default generator (Unix Makefiles) builds what the translations feed: unlike Ninja, Make
# creates no output folder for a custom command, so a rule that writes into one nothing makes
# fails there only. Configures a scratch tree without tests and builds the resource object that
# embeds the .qm files (and so the .qm files themselves).
# Usage: tests/check-makefiles.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source=$1 tree=$2
log=$(mktemp)
rm -rf "$tree"
trap 'rm -rf "$tree" "$log"' EXIT
cmake -S "$source" -B "$tree" -G "Unix Makefiles" -DCID_BUILD_TESTS=OFF -DCID_BUILD_BENCHMARKS=OFF \
    >"$log" 2>&1 || { cat "$log"; exit 1; }
status=0
cmake --build "$tree" --target cid_config_resources_1 >>"$log" 2>&1 || status=$?
qm=$(find "$tree" -name '*.qm' | wc -l)
if [ $status -ne 0 ] || [ "$qm" -eq 0 ]; then
    cat "$log"
    echo "check-makefiles: a Unix Makefiles tree did not build the translations ($qm .qm files)"
    exit 1
fi
echo "a Unix Makefiles tree builds the translations: $qm .qm file(s)"
