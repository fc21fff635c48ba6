#!/usr/bin/env bash
# No program of ours takes code from the folder it is started in.
#   check-library-paths.sh paths DIR...
#     Every executable and shared object under the folders (CMake's own probes aside): each
#     RPATH and RUNPATH entry is an absolute folder or starts with $ORIGIN. An empty entry, or a
#     relative one, is looked up from the working folder.
#   check-library-paths.sh planted PROGRAM_DIR SIM_PROGRAM
#     A library of the same name as each one the programs need, planted in the working folder
#     (each would say so and end the program at once): cid-setup --version, --help and
#     --list-ports, the windows' module, and cid-unit-sim --help run as usual.
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }

elf_type() { readelf -h "$1" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p'; }

check_paths() {
    local file entry list checked=0 kind
    while IFS= read -r -d '' file; do
        kind=$(elf_type "$file")
        [ "$kind" = EXEC ] || [ "$kind" = DYN ] || continue
        checked=$((checked + 1))
        while IFS= read -r list; do
            [ -n "$list" ] || continue
            # An empty list item is written as a leading, doubled or trailing colon.
            case ":$list:" in *::*) fail "$file: an empty entry in [$list]" ;; esac
            IFS=: read -r -a entries <<<"$list"
            for entry in "${entries[@]}"; do
                case $entry in
                /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
                *) fail "$file: the entry \"$entry\" is relative to the working folder ([$list])" ;;
                esac
            done
        done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    done < <(find "$@" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)
    [ "$checked" -gt 0 ] || fail "no program found under $*"
    echo "PASS: $checked programs and modules look for libraries in absolute folders only"
}

check_planted() {
    local program_dir sim needed lib status out
    program_dir=$(realpath "$1") sim=$(realpath "$2")
    local program=$program_dir/cid-setup module=$program_dir/cid-setup-gui.so
    compiler=${CC:-$(command -v cc || command -v c++ || true)}
    [ -n "$compiler" ] || fail "no C compiler to make the planted libraries with"
    plant=$(mktemp -d)
    trap 'rm -rf "$plant"' EXIT
    printf '%s\n' '#include <unistd.h>' \
        '__attribute__((constructor)) static void planted(void) {' \
        '    static const char text[] = "PLANTED LIBRARY LOADED\n";' \
        '    write(2, text, sizeof text - 1);' \
        '    _exit(97);' \
        '}' >"$plant/planted.c"
    needed=$(for f in "$program" "$module" "$sim"; do
        [ -e "$f" ] && readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
    done | grep -v -e '^libc\.so' -e '^libm\.so' -e '^libgcc_s\.so' -e '^libstdc++\.so' -e '^ld-' |
        sort -u) # the C and C++ runtimes aside: the planted code needs them itself
    [ -n "$needed" ] || fail "no libraries needed by $program?"
    for lib in $needed; do
        "$compiler" -shared -fPIC -o "$plant/$lib" -Wl,-soname,"$lib" -x c "$plant/planted.c"
    done
    rm "$plant/planted.c"
    # Each run: the status it must end with, then the command. Started from the planted folder.
    run() {
        local expected=$1
        shift
        status=0
        out=$(cd "$plant" && "$@" 2>&1 </dev/null) || status=$?
        case $out in *PLANTED*) fail "$* ran the planted library's code" ;; esac
        [ "$status" -eq "$expected" ] || fail "$* ended with $status, not $expected: $out"
    }
    run 0 "$program" --version
    run 0 "$program" --help
    run 0 "$program" --list-ports
    # The windows: the module and what it needs are loaded before the display is looked for.
    run 69 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
    run 0 "$sim" --help
    echo "PASS: nothing planted in the working folder ran ($(echo $needed | wc -w) libraries)"
}

case ${1:-} in
paths) shift; check_paths "$@" ;;
planted) shift; check_planted "$@" ;;
*) echo "usage: $0 paths DIR... | planted PROGRAM_DIR SIM_PROGRAM" >&2; exit 2 ;;
esac
