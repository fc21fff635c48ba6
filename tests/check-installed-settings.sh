#!/usr/bin/env bash
# An installed copy keeps the port in the per-user file, never beside itself, whoever runs it
# (root too): the program installed as the package lays it out (`cmake --install` into a
# scratch root, or the .deb unpacked by packaging/check-package.sh), started with HOME set to
# a scratch folder, a port typed into its dialog and confirmed with OK on a virtual X server.
# A Setting.ini an older version left beside the program is neither read (the headless mode,
# the dialog) nor changed.
#   check-installed-settings.sh BUILD_DIR | --root UNPACKED_ROOT
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$source_dir/tests/x-check.sh"
need_tools Xvfb xdotool xwininfo

if [ "$1" = --root ]; then
    root=$2
else
    root=$scratch/root
    DESTDIR=$root cmake --install "$1" >/dev/null
fi
program=$(find "$root" -type f -name cid-setup -path '*/bin/*' | head -1)
[ -x "$program" ] || fail "no installed cid-setup under $root"
bindir=$(dirname "$program")
echo "installed: ${program#"$root"}, run as uid $(id -u)"

. "$source_dir/tests/ui-centre.sh"

start_x_server
mkdir -m 700 "$scratch/run"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch/run
unset XDG_CONFIG_HOME

# A file some user's Setting.ini, of mode 0644, left as an older version wrote it.
leftover=$bindir/Setting.ini
old_text=$'[Setting]\nCallerIDPort=999\n'

for case in fresh leftover; do
    home=$scratch/home-$case
    mkdir -p "$home"
    export HOME=$home
    per_user=$home/.config/cid-setup/Setting.ini
    rm -f "$leftover"
    if [ "$case" = leftover ]; then
        printf '%s' "$old_text" >"$leftover"
        # Headless: the port text comes from the per-user file (older than the one beside).
        mkdir -p "$(dirname "$per_user")"
        printf '[Setting]\nCallerIDPort=998\n' >"$per_user"
        touch -d '1 hour ago' "$per_user"
        status=0
        out=$(env -u DISPLAY "$program" --cli </dev/null 2>&1) || status=$?
        grep -q '"998"' <<<"$out" ||
            fail "$case: the headless mode did not read the per-user file ($status): $out"
        rm -f "$per_user"
        inode=$(stat -c %i "$leftover")
    fi

    "$program" --simulate >"$scratch/out-$case" 2>&1 &
    pid=$!
    pids+=("$pid")
    dialog=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" --name . | head -1) ||
        fail "$case: the port dialog did not show: $(cat "$scratch/out-$case")"
    # Into the port box, the text replaced by 4, OK pressed (Enter in the box).
    read -r x y < <(centre Form2 TPort)
    xdotool mousemove --window "$dialog" "$x" "$y" click --repeat 3 1 \
        key --clearmodifiers ctrl+a type 4
    read -r x y < <(centre Form2 Command1)
    xdotool mousemove --window "$dialog" "$x" "$y" click 1
    for _ in $(seq 600); do
        grep -qx 'CallerIDPort=4' "$per_user" 2>/dev/null && break
        sleep 0.1
    done
    grep -qx 'CallerIDPort=4' "$per_user" 2>/dev/null ||
        fail "$case: the confirmed port is not in $per_user: $(cat "$per_user" 2>/dev/null)" \
            "$(cat "$scratch/out-$case")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true

    found=$(find "$root" -name 'Setting.ini*' ! -path "$leftover")
    [ -z "$found" ] || fail "$case: written beside the installed program: $found"
    if [ "$case" = leftover ]; then
        [ "$(cat "$leftover"; echo .)" = "$old_text." ] || fail "$case: the old file changed"
        [ "$(stat -c %i "$leftover")" = "$inode" ] || fail "$case: the old file was replaced"
    else
        [ ! -e "$leftover" ] || fail "$case: written beside the installed program: $leftover"
    fi
    echo "$case: the confirmed port went to ${per_user#"$scratch"/}, nothing beside the program"
done
rm -f "$leftover"
