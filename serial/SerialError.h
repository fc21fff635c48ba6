#pragma once

#include "serial/PresentPorts.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTranslator;

namespace cid {

// Why the serial link could not do what it was asked, in terms an operator can act on. Its
// detail is English, or in the language of a translation handed to it: the windows always
// show the Persian one, the terminal the user's language where there is a translation
// (config/PortErrorText.h), the traffic log English. All keep the system's own words.
struct SerialError {
    enum class Cause {
        Other,          // anything else: the system's reason says what
        DeviceNotFound, // no device behind the port number
        Permission,     // this user may not open the device
        Busy,           // another program holds the port
        NotAPortNumber, // the text names no port from 1 to 255
        LinkLost,       // the device went away while open
        DeviceMissing,  // the device this port number opened is not plugged in
        DeviceUnknown,  // this port number opened a device that cannot be found again
    };

    // DeviceMissing: the device waited for, as the operator knows it.
    struct Awaited {
        QString name;         // maker and product, where known
        QString serialNumber; // what finds it in any socket; empty when it has none
        QString socket;       // else the USB socket it must go back into ("1-1.2")
    };

    Cause cause = Cause::Other;
    QString device; // the device path concerned, empty when none could be named
    QString reason; // what went wrong, as the system put it (English)
    // Permission: the group that may open the device; empty: "dialout", where Debian puts
    // serial adapters.
    QString group;
    QString text;                // NotAPortNumber: the text as typed (shortened when long)
    QList<NumberedPort> present; // the ports present when it failed, with their numbers
    Awaited awaited = {};
    // DeviceNotFound where a port number looks for several devices and none is present
    // (/dev/ttyUSB8, /dev/ttyACM8, /dev/ttyS8 for port 9): every one it looked for.
    QStringList lookedFor = {};

    // Where the detail is shown. A window lays out each line in its direction, and a
    // right-to-left translation keeps every piece of Latin text in it (a path, a command, the
    // system's words) in an isolate, which Qt honours. A terminal shows the characters as they
    // come, and what is copied from it must be the path or the command alone: there the
    // translation's isolates are left out, and each port present stands on a line of its own
    // as --list-ports prints it, so that no right-to-left word follows a path on its line.
    // English reads left to right like the paths and is the same on both.
    enum class Medium { Window, Terminal };

    // Whether the ports present belong to the error: they say nothing new when the port is
    // there and busy.
    bool listsPresentPorts() const { return cause != Cause::Busy; }

    // The detail, one item a line: device, what went wrong, what usually mends it, and the
    // ports present ("present: 2 = /dev/ttyUSB1, FTDI FT232R, serial A12345"). In the
    // translator's language (its texts in the context "SerialError"); English without one.
    // Every text from outside in it (a device's names, the text as typed, the system's words)
    // is shown as common/OutsideText.h says.
    QString detail(const QTranslator *translator = nullptr, Medium medium = Medium::Window) const;
};

// The error for a text that names no port (its value is not 1 to 255, or it holds no number).
SerialError notAPortNumberError(const QString &text);

} // namespace cid
