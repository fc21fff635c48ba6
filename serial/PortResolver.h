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

// Each present port with the port number (1 to 255) that opens it under the pattern (or the
// rule, when the pattern is empty); 0 for a port that no number opens.
QList<NumberedPort> numberPorts(const QList<PresentPort> &present, const QString &pattern);

} // namespace cid
