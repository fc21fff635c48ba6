#pragma once

#include <QString>

namespace cid {

// Why the serial link could not do what it was asked, in words an operator can act on.
struct SerialError {
    QString device; // the device path concerned, empty when none could be named
    QString reason; // what went wrong, as the system put it
    QString fix;    // what usually mends it, empty when nothing general can be said

    bool isEmpty() const { return reason.isEmpty(); }
    // One text for a message box's detail: device, reason and fix, one per line.
    QString detail() const;
};

} // namespace cid
