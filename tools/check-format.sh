#!/usr/bin/env bash
# Checks that every C++ file is as clang-format writes it: check-format.sh [CLANG_FORMAT]
# Lists the files that are not; mend them with clang-format -i.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
"$format" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files as clang-format writes them"
