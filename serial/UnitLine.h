#pragma once

#include "serial/SerialLink.h"

namespace cid {

// The line the unit always talks on, whatever baud rate it is being set to.
inline const QString UnitLineSettings = QStringLiteral("57600,N,8,1");

// Configures the link for the unit on the given port and opens it: CommPort, Settings,
// RThreshold (the port number itself), Handshaking (none), then PortOpen. Stops at the first
// step that fails and leaves the port closed; lastError() says why.
inline bool openUnitLine(SerialLink &link, int portNumber)
{
    if (link.setCommPort(portNumber) && link.setSettings(UnitLineSettings) &&
        link.setRThreshold(portNumber) && link.setHandshaking(0) && link.setPortOpen(true))
        return true;
    link.setPortOpen(false); // keeps lastError()
    return false;
}

} // namespace cid
