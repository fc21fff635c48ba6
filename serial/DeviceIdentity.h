#pragma once

#include <QString>

class QDir;

namespace cid {

// What tells a serial port's device from every other, wherever it is plugged in. On Linux it
// comes from sysfs alone (udev and Qt rewrite some of it for display):
//   - a port on a USB device: the device's vendor and product ids and serial number, the
//     socket it sits in (its kernel name, "1-1.2", hubs included), and which of the device's
//     ports this is (its interface's number and, for drivers that put several ports on one
//     interface, the port's number on it);
//   - any other port (a UART on the board, a pseudo-terminal): its node;
//   - a port under a USB device whose ids cannot be read: nothing that could find it again.
// On Windows the COM name is the identity: Windows itself keeps one per adapter.
struct DeviceIdentity {
    enum class Kind { Unknown, Node, Usb };
    Kind kind = Kind::Unknown;
    QString node = {}; // Node: the device node, or the COM name
    QString vendorId = {};
    QString productId = {};
    QString serialNumber = {}; // empty: the device has none
    QString socket = {};
    QString interfaceNumber = {};
    QString portNumber = {};

    bool operator==(const DeviceIdentity &) const = default;

    static DeviceIdentity ofNode(const QString &node) { return {Kind::Node, node}; }
};

// The identity of the terminal device (a node such as /dev/ttyUSB0, or a link to one) as sysfs
// tells it; ttyClassFolder is /sys/class/tty.
DeviceIdentity identityOf(const QString &device, const QString &ttyClassFolder);

// identityOf in its two steps, for a caller that has resolved the device's links already:
// where sysfs keeps the device above the terminal of that name (ttyClassFolder/NAME/device with
// its links resolved; empty when there is none), and the identity of the node (the device's
// links resolved) whose terminal has that device folder.
QString ttyDeviceFolder(const QString &name, const QString &ttyClassFolder);
DeviceIdentity identityAt(const QString &node, const QString &deviceFolder);

// One line of a sysfs attribute, without its line end; empty when there is none.
QString sysfsAttribute(const QDir &folder, const QString &name);

// "COM3" for "COM3", "com3" or "\\.\COM3"; empty for a name that is no COM port's.
QString comName(const QString &device);

} // namespace cid
