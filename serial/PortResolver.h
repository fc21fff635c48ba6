#pragma once

#include "serial/PresentPorts.h"

#include <QString>

namespace cid {

// The environment variable that supplies a port pattern when no --port-pattern is given.
inline constexpr char PortPatternVariable[] = "CID_PORT_PATTERN";

// The device that a port number names. With a pattern, "{n}" in it stands for the number
// (a pattern without "{n}" always names the same device), present or not. Without one:
// "\\.\COM<n>" on Windows; elsewhere the first of /dev/ttyUSB<n-1>, /dev/ttyACM<n-1> and
// /dev/ttyS<n-1> that is among the present ports, or /dev/ttyUSB<n-1> when none is. Port numbers
// below 1 name nothing and give an empty text.
QString portDevicePath(int portNumber, const QString &pattern, const QList<PresentPort> &present);

// A device that a port number has opened: its node and, for a USB device, what names it
// wherever it is plugged in.
struct OpenedDevice {
    QString device;
    QString vendorId;
    QString productId;
    QString serialNumber;
};

// The opened device as the present ports describe it (its node alone when it is not among
// them or not a USB device).
OpenedDevice openedDeviceOf(const QString &device, const QList<PresentPort> &present);

// Where a device opened earlier is now: the present port with its USB ids and serial number
// (without a serial number: its node when that still has its ids, else the only port that
// has them), else its node whether present or not. So a port number keeps naming the device
// it opened: an adapter plugged in again that came back as another node is found there, and
// an adapter that is gone is reported missing instead of the number's rule falling through to
// another device.
QString reopenedDevicePath(const OpenedDevice &opened, const QList<PresentPort> &present);

// Each present port with the port number (1 to 255) that opens it under the pattern (or the
// rule, when the pattern is empty); 0 for a port that no number opens.
QList<NumberedPort> numberPorts(const QList<PresentPort> &present, const QString &pattern);

} // namespace cid
