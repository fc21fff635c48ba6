#pragma once

#include "common/UndoneAtExit.h"

#include <QString>

#include <termios.h>

namespace cid {

// A serial device's line settings as they were before the program opened it, and the lock file
// the opening took, undone when the program ends through exit() with the port still open (Qt
// ends the windows that way when the display goes away, and nothing on main's stack closes the
// port then) or by a fault (see common/UndoneAtExit.h). Made just before the port opens: the
// settings are read then, through a descriptor of its own that stays open until this object
// goes, after the port has closed (so the line is opened and hung up once, and a watcher of the
// device sees one opening). Armed once the port is open; destroyed when the port is closed the
// ordinary way.
class LineRestoredAtExit {
public:
    explicit LineRestoredAtExit(const QString &device);
    ~LineRestoredAtExit();

    // The port is open on this descriptor: from now on an exit restores the settings read
    // before, and removes the device's lock file if it names this process.
    void arm(int descriptor);

private:
    QString device_;
    int ownDescriptor_ = -1;
    bool read_ = false;
    termios before_{};
    UndoneAtExit undone_;
};

} // namespace cid
