#!/usr/bin/env bash
# The lane's wine prefix reaches no serial or parallel port of the test machine: no COM or LPT
# link leads to a device other than a pseudo-terminal (the simulated units the checks set up),
# and the ports Windows programs list are none of the host's.
#
# wine-maps-no-host-port.sh
set -euo pipefail
: "${WINEPREFIX:?the wine prefix to check}"
status=0
for link in "$WINEPREFIX"/dosdevices/com* "$WINEPREFIX"/dosdevices/lpt*; do
    [ -L "$link" ] || continue
    target=$(readlink -f "$link" || true)
    case $target in
    /dev/pts/*) ;;
    /dev/*)
        echo "FAIL: ${link##*/} leads to the host's $target"
        status=1
        ;;
    esac
done
for key in 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 'HKLM\HARDWARE\DEVICEMAP\PARALLEL PORTS'; do
    listed=$(wine reg query "$key" 2>/dev/null | tr -d '\r' | grep -E 'REG_SZ' || true)
    if [ -n "$listed" ]; then
        echo "FAIL: $key lists ports the checks did not set up:"
        echo "$listed"
        status=1
    fi
done
[ "$status" = 0 ] && echo "PASS: no COM or LPT number leads to a port of the host"
exit $status
