#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and checks it: no library search
# path of its programs points at the working folder; the installed program starts (--version;
# a whole headless run against the simulated unit; the windows' module loads from its
# installed place; a confirmed port is stored per user, never beside the program:
# tests/check-installed-settings.sh), lintian reports no error, and the desktop entry and
# AppStream metadata validate.
# Usage: packaging/check-package.sh [BUILD_DIR]   (default: the package preset's Release tree in
# build/package, without tests, fuzz targets or benchmarks; the test suite passes its own tree,
# configured with the prefix /usr, to save a build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
if [ -z "$build" ]; then
    build=build/package
    cmake --preset package >/dev/null
fi
cmake --build "$build" >/dev/null
rm -f "$build"/cid-setup_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/cid-setup_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
fail() { echo "check-package: $*"; exit 1; }

dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries"
paths=$(tests/check-library-paths.sh paths "$root") || fail "$paths"
[ "$("$root/usr/bin/cid-setup" --version)" = "cid-setup 1.0.0" ] || fail "--version"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY CID_TEST_WAITS_MS=300,300,100 \
    "$root/usr/bin/cid-setup" --cli --simulate </dev/null) || fail "headless run failed"
grep -qx "outcome: success" <<<"$out" || fail "headless run did not succeed: $out"
# The windows: the module must load from the installed place (the program then stays up).
status=0
err=$(QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/cid-setup" --simulate 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "the windowed program ended ($status): $err"
if grep -q "cannot load the windows" <<<"$err"; then fail "$err"; fi
# A port confirmed in the installed program's dialog goes to the per-user file, never beside it.
out=$(tests/check-installed-settings.sh --root "$root") || fail "settings: $out"

lintian_out=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian: $lintian_out"; fi
desktop-file-validate "$root/usr/share/applications/org.cidsetup.CidSetup.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.cidsetup.CidSetup.metainfo.xml" >/dev/null
echo "package ok: $(basename "$deb") $(stat -c %s "$deb") bytes${lintian_out:+; lintian: $lintian_out}"
