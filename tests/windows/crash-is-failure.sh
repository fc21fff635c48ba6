#!/usr/bin/env bash
# A program that crashes under wine in the lane's prefix ends with a failing status, at once
# (no debugger, no crash dialog waiting for a click), and wine says so on standard error; in
# cmd.exe its ERRORLEVEL is the exception code. In a fresh prefix wine's own debugger would
# take the crash and end the program with status 0, as if it had succeeded.
#
# crash-is-failure.sh CRASHER
set -euo pipefail
crasher=$1
: "${WINEPREFIX:?the wine prefix to run in}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

set +e
timeout 60 wine "$crasher" >"$work/out" 2>"$work/err" </dev/null
status=$?
set -e
[ "$status" != 124 ] || fail "the crashed program did not end (a debugger or a dialog waits)"
[ "$status" != 0 ] || fail "the crashed program ended with status 0"
tr -d '\r' <"$work/out" | grep -qx 'outcome: success' ||
    fail "the program did not print before it crashed"
grep -q '^wine: Unhandled' "$work/err" || fail "wine did not report the crash: $(cat "$work/err")"
if grep -q 'Register dump\|Backtrace' "$work/out" "$work/err"; then
    fail "a debugger took the crash"
fi
level=$(timeout 60 wine cmd /c "$(winepath -w "$crasher") & echo %ERRORLEVEL%" 2>/dev/null |
    tr -d '\r' | tail -n 1 || true)
[ "$level" = -1073741819 ] || fail "ERRORLEVEL $level, not 0xC0000005 (-1073741819)"
echo "PASS: the crash ended the program with status $status, ERRORLEVEL 0xC0000005," \
    "reported by wine, no debugger"
