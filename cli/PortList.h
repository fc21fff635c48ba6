#pragma once

#include "serial/PresentPorts.h"

#include <QString>

namespace cid {

// What --list-ports prints: every serial port present, with the port number that opens it
// under the pattern (or the rule, when the pattern is empty), the device, its stable name and
// what the system knows of its maker, product and serial number. A line says so when none is
// present. As JSON: an array of objects (number, device, stableName, manufacturer, product,
// serialNumber), the number null for a port that no number opens.
QString portListText(const QList<PresentPort> &present, const QString &pattern);
QString portListJson(const QList<PresentPort> &present, const QString &pattern);

} // namespace cid
