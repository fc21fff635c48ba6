#!/usr/bin/env bash
# The system calls of one whole headless run against the simulated unit (`--cli --simulate`,
# the program's real waits), counted by `strace -f -c`: prints "FILE_SYSTEM ALL", the calls
# that name, open, read the attributes of or list something in the file system, and all of them.
# Usage: bench/fs-calls.sh PROGRAM   (needs strace)
set -euo pipefail
program=${1:?usage: fs-calls.sh PROGRAM}
counts=$(mktemp)
trap 'rm -f "$counts"' EXIT
strace -f -c -o "$counts" "$program" --cli --simulate </dev/null >/dev/null 2>&1
awk '
    BEGIN {
        n = split("openat open creat close newfstatat fstat stat lstat statx faccessat " \
                  "faccessat2 access readlink readlinkat getdents64 getdents fstatfs statfs " \
                  "mkdir mkdirat rmdir unlink unlinkat rename renameat renameat2 symlink " \
                  "symlinkat link linkat chdir fchdir getcwd chmod fchmod fchmodat chown " \
                  "fchown fchownat lchown utimensat truncate ftruncate inotify_add_watch",
                  names, " ")
        for (i = 1; i <= n; i++) fs[names[i]] = 1
    }
    $NF == "total" { all = $4 }
    $4 ~ /^[0-9]+$/ && ($NF in fs) { sum += $4 }
    END { print sum + 0, all + 0 }' "$counts"
