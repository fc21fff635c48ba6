#!/usr/bin/env bash
# What a large Setting.ini costs: the port read as the dialog opens and stored as OK is pressed
# (bench_settings_cost), and the headless program's start with the file beside it, each with
# its wall time and peak resident memory (/usr/bin/time). The files: 16 MiB (the size limit)
# of blank lines in three line-ending styles, one 16 MiB comment line, and a small file as the
# floor. Prints one line per file and way:
#   FILE  READ_MS  WRITE_MS  PEAK_KB  |  CLI_S  CLI_PEAK_KB
# Usage: bench/settings-figures.sh   (builds what it needs in the Release tree build/bench)
set -euo pipefail
# shellcheck source=bench/build-release.sh
. "$(dirname "$0")/build-release.sh" cid-setup bench_settings_cost
build=${build:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=$((16 * 1024 * 1024))
entry=$'[Setting]\nCallerIDPort=3\n'

# FILE NAME: a Setting.ini of exactly the size limit, the entry at its end.
make_file() {
    local ending=$1 out=$2 fill=$((limit - ${#entry}))
    case $ending in
    lf) head -c "$fill" /dev/zero | tr '\0' '\n' ;;
    crlf) head -c "$((fill / 2))" /dev/zero | tr '\0' '\n' | sed 's/$/\r/' &&
        head -c "$((fill % 2))" /dev/zero | tr '\0' '\n' ;;
    cr) head -c "$fill" /dev/zero | tr '\0' '\r' ;;
    comment) printf ';' && head -c "$((fill - 2))" /dev/zero | tr '\0' 'x' && printf '\n' ;;
    small) ;;
    esac >"$out"
    printf '%s' "$entry" >>"$out"
}

printf '%-22s %10s %10s %10s  | %8s %12s\n' file read_ms write_ms peak_kb cli_s cli_peak_kb
for kind in small lf crlf cr comment; do
    dir=$work/$kind
    mkdir -p "$dir/user"
    make_file "$kind" "$dir/Setting.ini"
    size=$(stat -c %s "$dir/Setting.ini")
    out=$(/usr/bin/time -f '%M' -o "$work/time" "$build/bench/bench_settings_cost" "$dir")
    read -r read_ms write_ms <<<"$out"
    peak=$(tail -1 "$work/time")
    # The headless program reads the port before it opens anything: a port out of range ends
    # it right after.
    make_file "$kind" "$dir/Setting.ini"
    cp "$build/app/cid-setup" "$dir/"
    /usr/bin/time -f '%e %M' -o "$work/time" "$dir/cid-setup" --cli --port 999 \
        >/dev/null 2>&1 </dev/null || true
    read -r cli_s cli_peak < <(tail -1 "$work/time")
    printf '%-22s %10s %10s %10s  | %8s %12s\n' "$kind ($size B)" "$read_ms" "$write_ms" \
        "$peak" "$cli_s" "$cli_peak"
done
