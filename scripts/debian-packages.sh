# Sourced by the other scripts: installs Debian packages that are missing, with sudo when not
# root. Asks apt only when something is missing, so a prepared machine starts at once.

# What building and running the program needs.
CID_BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  qt6-tools-dev qt6-l10n-tools libfontconfig-dev libqt6serialport6 qt6-qpa-plugins fonts-noto-core fonts-dejavu-core"
# What the test suite needs on top.
CID_TEST_PACKAGES="util-linux libbenchmark-dev clang clang-format clang-tidy clazy libclang-rt-14-dev
  python3 binutils-mingw-w64-x86-64 dpkg-dev file lintian desktop-file-utils appstream
  xvfb openbox icewm x11-utils xdotool imagemagick"
# What the quick loop (scripts/test.sh quick) needs on top of building: the tree's checks
# (clang-format; Python; make, for the Unix Makefiles tree; MinGW's windres) and setpriv.
CID_QUICK_PACKAGES="util-linux clang-format python3 make binutils-mingw-w64-x86-64"
# What the USB serial lane (scripts/test-usb-vm.sh) needs: a virtual machine with Debian's
# kernel, busybox and udev for its initramfs.
CID_USB_VM_PACKAGES="qemu-system-x86 linux-image-amd64 busybox-static udev cpio kmod python3
  fontconfig"

cid_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}
