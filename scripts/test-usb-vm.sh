#!/usr/bin/env bash
# The USB serial lane: the Linux program against the kernel's own USB serial driver, in a
# virtual machine. Installs what it needs, builds an initramfs (busybox, the kernel's USB and
# ftdi_sio modules, udev, cid-setup with the shared libraries it needs), boots Debian's kernel
# under QEMU (KVM when /dev/kvm can be used, else TCG) once for the whole batch, and runs the
# checks in tests/usb-vm/ inside. The far end of the emulated FTDI adapter (QEMU's
# usb-serial) is cid-unit-sim on a pseudo-terminal of this machine, where the line settings
# the driver gave the adapter can be read; tests/usb-vm/host.py plugs and unplugs the adapter
# through QEMU's monitor when the checks ask. Ends with "N passed, N failed" and a non-zero
# status on any failure.
# The programs come from CID_HOST_BUILD (a native build tree with cid-setup, cid-unit-sim
# and the windows' check tests/tst_usbwindow), else are built in build/usb-vm-host. CID_USB_VM_TCG=1 forces TCG.
# The plug-event fuzzer plays CID_USB_FUZZ_SEQUENCES sequences (6) made from the seed
# CID_USB_FUZZ_SEED (1); CID_USB_VM_ONLY="name,pattern,..." runs only those checks (the
# others are reported skipped), for example CID_USB_VM_ONLY='fuzz-3' to replay one sequence.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-packages.sh
started=$SECONDS
# shellcheck disable=SC2086
cid_install_packages $CID_BUILD_PACKAGES $CID_USB_VM_PACKAGES

host=${CID_HOST_BUILD:-}
if [ -z "$host" ]; then
    host=$PWD/build/usb-vm-host
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCID_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$host" -j2 --target cid-setup cid-unit-sim tst_usbwindow
fi
host=$(cd "$host" && pwd)

# The newest kernel installed, and its modules.
kernel=$(find /boot -maxdepth 1 -name 'vmlinuz-*' | sort -V | tail -n 1)
release=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$release
[ -n "$kernel" ] && [ -d "$modules" ] || { echo "usb-vm: no kernel with modules in /boot" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cid-usb-vm.XXXXXX")
lane=""
# However the lane ends, the host side (which ends QEMU and the units) goes, then the folder.
# CID_USB_VM_KEEP=FOLDER keeps the guest's console, the units' logs and QEMU's output there.
finish() {
    if [ -n "$lane" ]; then
        kill "$lane" 2>/dev/null || true
        wait "$lane" 2>/dev/null || true
    fi
    if [ -n "${CID_USB_VM_KEEP:-}" ]; then
        mkdir -p "$CID_USB_VM_KEEP"
        cp "$work"/*.log "$CID_USB_VM_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
root=$work/root
mkdir -p "$root"/{bin,usr/bin,etc,lib/modules/cid,opt/cid,checks,root,var}
ln -s ../run/lock "$root/var/lock"

# Debian's kernel is readable by root only.
if [ -r "$kernel" ]; then
    cp "$kernel" "$work/kernel"
else
    sudo cat "$kernel" >"$work/kernel"
fi

cp /bin/busybox "$root/bin/busybox"
# The USB stack and the FTDI and CDC-ACM drivers, loaded at boot; a USB gadget's controller
# and serial function (g_serial), loaded by the checks that need a CDC-ACM device.
for module in usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio cdc-acm \
    configfs udc-core dummy_hcd libcomposite u_serial usb_f_acm g_serial; do
    file=$(modinfo -k "$release" -F filename "$module")
    case $file in
    *.ko) cp "$file" "$root/lib/modules/cid/$module.ko" ;;
    *.ko.xz) xz -dc "$file" >"$root/lib/modules/cid/$module.ko" ;;
    *.ko.zst) zstd -qdc "$file" >"$root/lib/modules/cid/$module.ko" ;;
    *) echo "usb-vm: module $module not found" >&2; exit 1 ;;
    esac
done

# A program and every shared library it needs, at the paths the loader looks in.
add_program() {
    local lib
    cp "$1" "$root$2"
    ldd "$1" | awk '/=> \// { print $3 } /^\t\/lib/ { print $1 }' | while read -r lib; do
        mkdir -p "$root$(dirname "$lib")"
        [ -e "$root$lib" ] || cp -L "$lib" "$root$lib"
    done
}
add_program "$host/app/cid-setup" /opt/cid/cid-setup
add_program /bin/udevadm /usr/bin/udevadm
# The windows' check: the windows on the offscreen platform, with the fonts they ask for.
add_program "$host/tests/tst_usbwindow" /opt/cid/tst_usbwindow
platforms=$(qtpaths6 --query QT_INSTALL_PLUGINS)/platforms
mkdir -p "$root$platforms" "$root/usr/share/fonts" "$root/var/cache"
add_program "$platforms/libqoffscreen.so" "$platforms/libqoffscreen.so"
cp -a /etc/fonts "$root/etc/fonts"
cp "$(fc-match -f '%{file}' 'Noto Sans Arabic')" "$(fc-match -f '%{file}' 'DejaVu Sans')" \
    "$root/usr/share/fonts/"
mkdir -p "$root/usr/lib/systemd" "$root/usr/lib/udev/rules.d" "$root/etc/udev"
ln -s ../../bin/udevadm "$root/usr/lib/systemd/systemd-udevd"
# What names serial devices, and gives USB ones their maker, product, serial and by-id link.
cp /lib/udev/rules.d/50-udev-default.rules /lib/udev/rules.d/60-serial.rules \
    "$root/usr/lib/udev/rules.d/"
cat >"$root/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
nobody:x:65534:65534:nobody:/nonexistent:/bin/false
EOF
cat >"$root/etc/group" <<'EOF'
root:x:0:
tty:x:5:
dialout:x:20:
nogroup:x:65534:
EOF

cp tests/usb-vm/init "$root/init"
cp tests/usb-vm/guest.sh tests/usb-vm/guest-checks.sh "$root/checks/"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initrd"
prepared=$SECONDS

status=0
python3 -B tests/usb-vm/host.py --kernel "$work/kernel" --initrd "$work/initrd" \
    --sim "$host/sim/tool/cid-unit-sim" --folder "$work" \
    --expect "$(grep -c '^check ' tests/usb-vm/guest-checks.sh)" \
    --fuzz-seed "${CID_USB_FUZZ_SEED:-1}" --fuzz-sequences "${CID_USB_FUZZ_SEQUENCES:-6}" \
    ${CID_USB_VM_ONLY:+--only "$CID_USB_VM_ONLY"} ${CID_USB_VM_TCG:+--tcg} &
lane=$!
wait "$lane" || status=$?
lane=""
echo "USB serial lane: $((SECONDS - started)) s in all (set-up and image" \
    "$((prepared - started)) s, virtual machine $((SECONDS - prepared)) s)"
exit $status
