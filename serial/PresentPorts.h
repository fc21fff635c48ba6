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

// Whether a device (a node, or a link to one) may be a USB device's port: asked of the device
// a pattern leads to before the ports present are looked up for it, so that a pseudo-terminal or
// a UART never costs that look. The system's answer is onUsbDevice.
using UsbCheck = std::function<bool(const QString &device)>;

// Where sysfs lists the terminals, and where udev keeps a stable link to each serial device.
inline const QString TtyClassFolder = QStringLiteral("/sys/class/tty");
inline const QString ByIdFolder = QStringLiteral("/dev/serial/by-id");

// A serial device as Qt Serial Port's port information lists it.
struct ListedPort {
    QString device;       // its system location ("/dev/ttyUSB0"); on Windows its name ("COM7")
    QString manufacturer; // what Qt knows of these, empty where it knows nothing
    QString product;      // Qt's description
    QString serialNumber;
    QString vendorId = {}; // four hex digits
    QString productId = {};
};

// Whether sysfs puts the terminal device (a node, or a link to one) on a USB device whose ids it
// gives: whether the system's ports give it a USB identity. Reads sysfs for that device alone,
// never the list of ports; false on Windows, where no port has a USB identity.
bool onUsbDevice(const QString &device);

// The serial devices present now, as Qt Serial Port's port information finds them (a legacy
// /dev/ttyS node with no UART behind it is not among them), described by describedPorts from
// the system's folders.
QList<PresentPort> systemPorts();

// The listed ports as the program knows them: each with its stable name from the folder of
// links (byIdFolder: /dev/serial/by-id), what Qt left empty filled in from sysfs (Qt reads
// udev's database, which only a running udev fills; ttyClassFolder: /sys/class/tty), and its
// identity from sysfs. On Windows the COM name is the identity, and the folders are not read.
// The folder of links is read once, whatever the number of ports, and each port's paths are
// resolved once: the cost grows with the ports listed, one by one.
QList<PresentPort> describedPorts(const QList<ListedPort> &listed, const QString &ttyClassFolder,
                                  const QString &byIdFolder);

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
