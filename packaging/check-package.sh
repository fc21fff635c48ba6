#!/usr/bin/env bash
# The Debian package operators install: built from the package preset's Release tree
# (build/package: no tests, no test seams, no benchmarks), then checked. Unpacked into a scratch
# root: no library search path of its programs points at the working folder; no test seam is in
# it (the waits' variable is in none of its files, and a run given a value a test build refuses
# takes the real waits and succeeds); the installed program starts (--version; a whole headless
# run against the simulated unit; the windows' module loads from its installed place; a
# confirmed port is stored per user, never beside the program:
# tests/check-installed-settings.sh); lintian reports nothing but what is listed below, with the
# reason, and the desktop entry and AppStream metadata validate. Then installed as an operator
# installs it (apt, which brings what it depends on), run from /usr/bin, and purged: none of its
# files is left. A machine that has cid-setup installed already keeps it: the install is then
# skipped, and said so.
# Usage: packaging/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "check-package: $*"; exit 1; }
build=build/package
cmake --preset package >/dev/null
grep -qx 'CID_TEST_SEAMS:BOOL=OFF' "$build/CMakeCache.txt" ||
    fail "$build is configured with the test seams"
cmake --build --preset package >/dev/null
rm -f "$build"/cid-setup_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$PWD/$build"/cid-setup_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries"
paths=$(tests/check-library-paths.sh paths "$root") || fail "$paths"
seams=$(grep -rlaF CID_TEST_WAITS_MS "$root" || true)
[ -z "$seams" ] || fail "the test seam is in the package: $seams"

# A whole headless run: a test build refuses this value of the tests' waits (status 64); the
# package's program does not read it and takes the real waits.
headless_run() {
    env -u DISPLAY -u WAYLAND_DISPLAY CID_TEST_WAITS_MS=not-a-wait "$1" --cli --simulate </dev/null
}
[ "$("$root/usr/bin/cid-setup" --version)" = "cid-setup 1.0.0" ] || fail "--version"
out=$(headless_run "$root/usr/bin/cid-setup") || fail "headless run failed: $out"
grep -qx "outcome: success" <<<"$out" || fail "headless run did not succeed: $out"
# The windows: the module must load from the installed place (the program then stays up).
status=0
err=$(QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/cid-setup" --simulate 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "the windowed program ended ($status): $err"
if grep -q "cannot load the windows" <<<"$err"; then fail "$err"; fi
# A port confirmed in the installed program's dialog goes to the per-user file, never beside it.
out=$(tests/check-installed-settings.sh --root "$root") || fail "settings: $out"

# Debian's own checks. What lintian may still say, each with its reason:
#   (none today)
lintian_out=$(lintian --info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || fail "lintian: $lintian_out"
desktop-file-validate "$root/usr/share/applications/org.cidsetup.CidSetup.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.cidsetup.CidSetup.metainfo.xml" >/dev/null

# Installed, run and purged as an operator would.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if dpkg-query -W -f='${Status}' cid-setup 2>/dev/null | grep -q "install ok installed"; then
    installed="not installed: this machine has cid-setup installed already"
else
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null 2>&1 ||
        fail "apt-get install $deb failed"
    files=$(dpkg -L cid-setup)
    status=0
    out=$(headless_run /usr/bin/cid-setup 2>&1) || status=$?
    "${sudo[@]}" dpkg --purge cid-setup >/dev/null
    [ "$status" -eq 0 ] && grep -qx "outcome: success" <<<"$out" ||
        fail "the installed program's headless run ($status): $out"
    left=""
    while IFS= read -r file; do
        [ -f "$file" ] && left="$left $file"
    done <<<"$files"
    [ -z "$left" ] || fail "purged, but its files are left:$left"
    installed="installed, run and purged"
fi
echo "package ok: $(basename "$deb") $(stat -c %s "$deb") bytes, no test seam, lintian silent, $installed"
