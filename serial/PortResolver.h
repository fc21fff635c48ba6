#pragma once

#include "serial/PresentPorts.h"

#include <QString>
#include <QStringList>

namespace cid {

// The environment variable that supplies a port pattern when no --port-pattern is given.
inline constexpr char PortPatternVariable[] = "CID_PORT_PATTERN";

// The device that a port number names. With a pattern, "{n}" in it stands for the number
// (a pattern without "{n}" always names the same device), present or not. Without one:
// "\\.\COM<n>" on Windows; elsewhere the first of /dev/ttyUSB<n-1>, /dev/ttyACM<n-1> and
// /dev/ttyS<n-1> that is among the present ports, or /dev/ttyUSB<n-1> when none is. Port numbers
// below 1 name nothing and give an empty text.
QString portDevicePath(int portNumber, const QString &pattern, const QList<PresentPort> &present);

// The devices a port number looks for without a pattern, in order: /dev/ttyUSB<n-1>,
// /dev/ttyACM<n-1>, /dev/ttyS<n-1>. Empty on Windows, where the number names one port, and for
// numbers below 1.
QStringList ruleDevicePaths(int portNumber);

// A device that a port number has opened: the node it was opened at, what identifies it, and
// what the operator is told to plug in again while it is missing.
struct OpenedDevice {
    QString device;
    DeviceIdentity identity;
    // Its serial number tells it from no other device: it has none, or another USB device
    // present when it was opened has the same ids and serial number. Its socket stands in.
    bool bySocket = false;
    QString name; // the maker and product as the system shows them, where known
};

// The opened device as the present ports describe it; a device that is not among them is
// looked up in sysfs (ttyClassFolder: /sys/class/tty).
OpenedDevice openedDeviceOf(const QString &device, const QList<PresentPort> &present,
                            const QString &ttyClassFolder);

// Where a device opened earlier is now: the present port with its identity, wherever it was
// plugged in again; empty while none is (it is missing, and nothing is opened in its place).
// A USB device is found by its ids, interface and port and serial number; when its serial
// number told it from no other, or two devices present now share it, only in its own socket.
// A node that is no USB device's stays that node, present or not; a USB device whose ids could
// not be read is never found again.
QString reopenedDevicePath(const OpenedDevice &opened, const QList<PresentPort> &present);

// The port numbers of a session in which `number` has opened `opened`: that device, wherever
// it is now, has that number, and no other port has it (it keeps the number the rule gives it,
// or none).
void keepSessionNumber(QList<NumberedPort> &numbered, int number, const OpenedDevice &opened,
                       const QList<PresentPort> &present);

// Whether two names are one device node: equal, or the same COM port however written.
bool sameNode(const QString &a, const QString &b);

// Each present port with the port number (1 to 255) that opens it under the pattern (or the
// rule, when the pattern is empty); 0 for a port that no number opens.
QList<NumberedPort> numberPorts(const QList<PresentPort> &present, const QString &pattern);

} // namespace cid
