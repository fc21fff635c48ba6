#!/usr/bin/env bash
# Static analysis of our own code: check-static.sh clang-tidy|clazy BUILD_DIR [TOOL]
# Reads BUILD_DIR/compile_commands.json and analyses each translation unit of the program, its
# libraries, the simulated unit and the tools once, two runs at a time (CID_ANALYSIS_JOBS):
# clang-tidy with the checks of the .clang-tidy at the top of the tree, or clazy with the
# checks below. Our headers are analysed as the files that include them, never Qt's headers
# nor what the build generates (moc, uic, *_autogen). Fails on any finding, and ends with one
# line for each: file:line: [check].
# Other files: CID_ANALYSIS_FILES, a regular expression (Python's) on the path, in place of the
# default; '.' takes every file of ours, tests, benchmarks and fuzz targets too.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
usage="usage: check-static.sh clang-tidy|clazy BUILD_DIR [TOOL]"
mode=${1:?$usage}
build_dir=$(cd "${2:?$usage}" && pwd)
jobs=${CID_ANALYSIS_JOBS:-2}

# clazy: level 2, which takes in levels 0 and 1, less what is noise for this code, and the
# manual checks that look for real mistakes. Why each is left out: CONTRIBUTING.md, "Static
# analysis".
clazy_checks=level2,no-copyable-polymorphic,no-ctor-missing-parent-argument
clazy_checks+=,no-function-args-by-value,no-non-pod-global-static,no-qstring-ref
clazy_checks+=,assert-with-side-effects,detaching-member,unneeded-cast,isempty-vs-count
clazy_checks+=,ifndef-define-typo,qhash-with-char-pointer-key,signal-with-return-value
clazy_checks+=,qproperty-type-mismatch,tr-non-literal,container-inside-loop
clazy_checks+=,qvariant-template-instantiation,use-arrow-operator-instead-of-data
clazy_checks+=,unexpected-flag-enumerator-value,qstring-varargs,raw-environment-function

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# clang reads gcc's commands: gcc's own warning options are unknown to it.
case $mode in
clang-tidy)
    command=("${3:-clang-tidy}" -p "$out" --quiet "--config-file=$source_dir/.clang-tidy"
        --extra-arg=-Wno-unknown-warning-option)
    ;;
clazy)
    command=("${3:-clazy-standalone}" -p "$out" "--checks=$clazy_checks"
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Werror
        "--header-filter=$(sed -n "s/^HeaderFilterRegex: '\(.*\)'$/\1/p" .clang-tidy)"
        "--ignore-dirs=_autogen/")
    ;;
*)
    echo "check-static.sh: no analyser called $mode" >&2
    exit 2
    ;;
esac

# Every translation unit of ours in the build, once (none of the build tree's own files:
# mocs_compilation.cpp, the resources), in the batches a unity build makes of them: see
# tools/static-groups.py. A run a batch (each run starts the whole of LLVM and reads Qt's
# headers), and what each run says comes out whole, with our sources' own lines. A run fails
# on any warning (they are errors) and on code it cannot compile.
mapfile -d '' batches < <(python3 tools/static-groups.py make "$build_dir/compile_commands.json" \
    "$source_dir" "$build_dir" "$out" "${CID_ANALYSIS_FILES:-}")
files=$(python3 -c 'import json, sys; print(sum(map(len, json.load(open(sys.argv[1])).values())))' \
    "$out/lines.json")
if [ ${#batches[@]} -eq 0 ]; then
    echo "check-static.sh: no file of ours in $build_dir/compile_commands.json" >&2
    exit 2
fi
export CID_ANALYSIS_OUT=$out
status=0
printf '%s\0' "${batches[@]}" | xargs -0 -n 1 -P "$jobs" sh -c '
    log=$(mktemp "$CID_ANALYSIS_OUT/log.XXXXXX")
    { "$@" 2>&1 || touch "$log.failed"; } | python3 tools/static-groups.py map "$CID_ANALYSIS_OUT" >"$log"
    grep -v "^[0-9]* warnings* generated\.\$" "$log" || true' check-static "${command[@]}" || status=$?

findings=$(cat "$out"/log.* | sed -n 's/^\(\/[^:]*:[0-9]*\):[0-9]*: \(warning\|error\): .*\(\[[^]]*\]\)$/\1: \3/p' |
    sed -e "s|^$source_dir/||" -e 's/,-warnings-as-errors\]/]/' -e 's/\[-W\(clazy-\)\{0,1\}/[/' |
    sort -u)
if [ -n "$findings" ] || [ "$status" -ne 0 ] || ls "$out"/*.failed >/dev/null 2>&1; then
    echo
    echo "$mode: $files files analysed; findings (file:line: [check]):"
    echo "${findings:-  none named: the run failed, see above}"
    exit 1
fi
echo "$mode: $files files analysed, no findings"
