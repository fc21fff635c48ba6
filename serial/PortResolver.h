#pragma once

#include <QString>

namespace cid {

// The environment variable that supplies a port pattern when no --port-pattern is given.
inline constexpr char PortPatternVariable[] = "CID_PORT_PATTERN";

// The device that a port number names. With a pattern, "{n}" in it stands for the number
// (a pattern without "{n}" always names the same device). Without one: "\\.\COM<n>" on
// Windows; elsewhere the first that exists of /dev/ttyUSB<n-1>, /dev/ttyACM<n-1> and
// /dev/ttyS<n-1>, or /dev/ttyUSB<n-1> when none does. Port numbers below 1 name nothing and
// give an empty text.
QString portDevicePath(int portNumber, const QString &pattern);

} // namespace cid
