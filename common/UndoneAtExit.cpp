#include "common/UndoneAtExit.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#ifdef Q_OS_UNIX
#include "common/FatalSignals.h"

#include <array>
#include <cstring>
#include <unistd.h>
#endif

namespace cid {

namespace {

struct Armed {
    const UndoneAtExit *object;
    qint64 owner; // the process that armed it
    UndoneAtExit::Undo undo;
    std::string data;
};

// What exit() undoes. Made once and never destroyed, so that it is still there when the exit
// handler runs, whatever order the program's static objects go in.
struct ArmedAtExit {
    // The last process that armed an undo: looked at before the lock, which a forked child may
    // find taken for ever (held by another thread of its parent at the fork).
    std::atomic<qint64> lastOwner{0};
    std::mutex mutex;
    std::vector<Armed> armed; // in the order they were armed
};

ArmedAtExit &armedAtExit()
{
    static auto *armed = new ArmedAtExit;
    return *armed;
}

void undoAtExit()
{
    ArmedAtExit &undos = armedAtExit();
    const qint64 self = QCoreApplication::applicationPid();
    if (undos.lastOwner != self)
        return;
    const std::lock_guard lock(undos.mutex);
    for (std::size_t i = undos.armed.size(); i-- > 0;) { // the last armed first
        const auto &armed = undos.armed[i];
        if (armed.owner == self)
            armed.undo(armed.data.c_str());
    }
    undos.armed.clear();
}

#ifdef Q_OS_UNIX
// The same for a fault's handler, which may take no lock: plain data in fixed places, each
// claimed by the process that armed it (0: free; -1: being written) once its data is there.
struct ArmedAtFault {
    std::atomic<qint64> owner{0};
    UndoneAtExit::Undo undo = nullptr;
    char data[UndoneAtExit::MostFaultData] = {};
};
std::array<ArmedAtFault, UndoneAtExit::FaultPlaces> armedAtFault;

void undoAtFault()
{
    const qint64 self = ::getpid();
    for (ArmedAtFault &place : armedAtFault) {
        if (place.owner.load() == self)
            place.undo(place.data);
    }
}

// The place the undo takes; -1 when there is no undo, its data does not fit or no place is free.
int armAtFault(UndoneAtExit::Undo undo, const std::string &data)
{
    if (!undo || data.size() >= UndoneAtExit::MostFaultData)
        return -1;
    for (std::size_t i = 0; i < armedAtFault.size(); ++i) {
        ArmedAtFault &place = armedAtFault[i];
        qint64 none = 0;
        if (!place.owner.compare_exchange_strong(none, -1))
            continue;
        place.undo = undo;
        std::memcpy(place.data, data.c_str(), data.size() + 1);
        place.owner = ::getpid();
        undoAtFatalSignal(undoAtFault);
        return int(i);
    }
    return -1;
}
#endif

} // namespace

void UndoneAtExit::arm(Undo atExit, [[maybe_unused]] Undo atFault, const std::string &data)
{
    if (armed_)
        return;
    armed_ = true;
#ifdef Q_OS_UNIX
    faultPlace_ = armAtFault(atFault, data);
#endif
    static const bool registered = std::atexit(undoAtExit) == 0;
    (void)registered;
    ArmedAtExit &undos = armedAtExit();
    const qint64 self = QCoreApplication::applicationPid();
    const std::lock_guard lock(undos.mutex);
    undos.armed.push_back({this, self, atExit, data});
    undos.lastOwner = self;
}

void UndoneAtExit::disarm()
{
    if (!armed_)
        return;
    armed_ = false;
#ifdef Q_OS_UNIX
    if (faultPlace_ >= 0)
        armedAtFault[std::size_t(faultPlace_)].owner = 0;
#endif
    faultPlace_ = -1;
    ArmedAtExit &undos = armedAtExit();
    const std::lock_guard lock(undos.mutex);
    std::erase_if(undos.armed, [this](const Armed &armed) { return armed.object == this; });
}

} // namespace cid
