#pragma once

#include <QString>

#include <string>

namespace cid {

// A folder the program made that must not outlive it, even when the program ends through
// exit() from deep inside a library: Qt ends the window that way when its connection to the
// display breaks (the X server ended, a forwarded display dropped), and nothing on main's stack
// is destroyed then. While an object of this class lives, its folder is removed at exit with
// what it holds (links themselves, never what they point to). The owner that removes the folder
// the ordinary way destroys this object first. One object per folder. A fault (a crash, an
// abort) removes it too, before it ends the program.
class RemovedAtExit {
public:
    explicit RemovedAtExit(const QString &folder);
    ~RemovedAtExit();
    RemovedAtExit(const RemovedAtExit &) = delete;
    RemovedAtExit &operator=(const RemovedAtExit &) = delete;

private:
    std::string folder_;
    int faultSlot_ = -1; // its place for a fault's handler, if it found one
};

} // namespace cid
