#pragma once

#include <cstddef>
#include <string>

namespace cid {

// What the program set up and must undo even when it ends without unwinding its stack: through
// exit() from deep inside a library (Qt ends the windows that way when the display goes away,
// and nothing on main's stack is destroyed then), or by a fault (a crash, an abort; see
// common/FatalSignals.h). From arm() on, as long as the object lives, exit() runs its undo (the
// last armed first) and a fault its fault undo. Only in the process that armed it: a child
// forked by a library that calls exit() instead of _exit(), or that faults, leaves its parent's
// things alone. The owner that undoes them the ordinary way (as it does when a termination
// signal ends the program, common/TerminationSignals.h) disarms or destroys the object first.
class UndoneAtExit {
public:
    // An undo, given the data that arm() was given, followed by a NUL. A fault's undo runs in a
    // signal handler: it makes async-signal-safe calls only (open, read, tcsetattr, unlink,
    // rmdir, ...), on its own copy of the data, made beforehand in a fixed place.
    using Undo = void (*)(const char *data);
    // The places for fault undos, and the most data each holds (NUL included); an undo that finds
    // none free, or has more data, runs at exit only.
    static constexpr int FaultPlaces = 8;
    static constexpr std::size_t MostFaultData = 1024;

    UndoneAtExit() = default;
    ~UndoneAtExit() { disarm(); }
    UndoneAtExit(const UndoneAtExit &) = delete;
    UndoneAtExit &operator=(const UndoneAtExit &) = delete;

    // From now on exit() runs `atExit` and a fault `atFault` (none: nullptr) on `data`. Once: a
    // second call changes nothing.
    void arm(Undo atExit, Undo atFault, const std::string &data);
    // Nothing is undone for this object any more.
    void disarm();

private:
    bool armed_ = false;
    int faultPlace_ = -1;
};

} // namespace cid
