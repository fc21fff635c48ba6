#pragma once

#include <QString>

#include <string>

struct termios;

namespace cid {

// A serial device's line settings as they were before the program opened it, and the lock file
// the opening took, undone when the program ends through exit() with the port still open: Qt
// ends the windows that way when the display goes away, and nothing on main's stack closes the
// port then. Made just before the port opens: the settings are read then, through a descriptor
// of its own that stays open until this object goes, after the port has closed (so the line
// is opened and hung up once, and a watcher of the device sees one opening). Armed once the
// port is open; destroyed when the port is closed the ordinary way. The exit handler makes
// plain system calls only, and leaves a forked child's parent's port alone. A fault (a crash, an
// abort) undoes the same before it ends the program.
class LineRestoredAtExit {
public:
    explicit LineRestoredAtExit(const QString &device);
    ~LineRestoredAtExit();
    LineRestoredAtExit(const LineRestoredAtExit &) = delete;
    LineRestoredAtExit &operator=(const LineRestoredAtExit &) = delete;

    // The port is open on this descriptor: from now on an exit restores the settings read
    // before, and removes the device's lock file if it names this process.
    void arm(int descriptor);

private:
    // The same for a fault's handler, in a place of its own.
    void armForFaults(const termios &before, int descriptor, const std::string &lockFile);

    QString device_;
    int faultSlot_ = -1;
    int ownDescriptor_ = -1;
    bool read_ = false;
    bool armed_ = false;
};

} // namespace cid
