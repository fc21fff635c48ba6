#pragma once

#include "serial/DeviceIdentity.h"

#include <QList>
#include <QString>

#include <functional>

namespace cid {

// A serial device that is present now, with what the system says about it.
struct PresentPort {
    QString device;       // "/dev/ttyUSB0"; "COM7" on Windows
    QString stableName;   // its link in /dev/serial/by-id, empty when it has none
    QString manufacturer; // the USB maker, empty when unknown
    QString product;      // the USB product, empty when unknown
    QString serialNumber; // empty when unknown
    // The USB vendor's and product's ids as four hex digits ("0403", "6001"); empty when
    // the device is not a USB one or they are unknown.
    QString vendorId = {};
    QString productId = {};
    // What finds it again wherever it is plugged in (from sysfs; on Windows its COM name).
    DeviceIdentity identity = {};
};

// A present port and the port number that opens it (0: no number does, under the rule or the
// pattern in force).
struct NumberedPort {
    int number = 0;
    PresentPort port;
};

// Where the present ports come from: the system, or a fixed list in tests.
using PortSource = std::function<QList<PresentPort>()>;

// Where sysfs lists the terminals.
inline const QString TtyClassFolder = QStringLiteral("/sys/class/tty");

// The serial devices present now, as Qt Serial Port's port information finds them (a legacy
// /dev/ttyS node with no UART behind it is not among them), each with its stable name from
// /dev/serial/by-id. What Qt leaves empty (it reads udev's database, which only a running
// udev fills) comes from sysfs.
QList<PresentPort> systemPorts();

// The port with what it lacks of its USB maker, product, serial number and ids filled in from
// the USB device above the terminal in sysfs (ttyClassFolder: /sys/class/tty). Unchanged when
// the terminal is not on a USB device.
PresentPort withUsbAttributes(PresentPort port, const QString &ttyClassFolder);

// The link in the folder that leads to the device, as a path in that folder; empty when none.
QString stableNameOf(const QString &device, const QString &byIdFolder);

// "2 = /dev/ttyUSB1, FTDI FT232R, serial A12345" (each name as shownText gives it, see
// common/OutsideText.h: a device names itself, and so does its link): the number (or
// "-" when none opens it), the device, its maker and product and its serial number where known.
QString describePort(const NumberedPort &port);

} // namespace cid
