#!/usr/bin/env bash
# Checks that every translation holds each text the program's code marks for translation,
# translated, and nothing else: check-translations.sh LUPDATE
# Fails on a text of the code that a translation lacks or leaves unfinished, and on a
# translation whose text the code no longer has. To mend: run lupdate as below on the .ts file
# itself (it adds the new texts and marks the gone ones), translate, and drop what is gone.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The program's sources; the tests, benchmarks and fuzz targets are not the program.
mapfile -t sources < <(find . \( -path ./build -o -path ./tests -o -path ./bench -o \
    -path ./fuzz -o -path './.*' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)

status=0
for ts in translations/*.ts; do
    updated=$scratch/$(basename "$ts")
    cp "$ts" "$updated"
    "$lupdate" -silent -locations none "${sources[@]}" -ts "$updated" 2>"$scratch/lupdate.log" ||
        { cat "$scratch/lupdate.log" >&2; exit 1; }
    if ! diff -u "$ts" "$updated"; then
        echo "$ts: not what the code marks for translation (lupdate's view above)"
        status=1
    fi
    if grep -n 'type="unfinished"' "$ts"; then
        echo "$ts: texts without their translation above"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "translations/*.ts: every text of the code translated, none left over"
exit "$status"
