#include "session/RemovedAtExit.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace cid {

namespace {

// The folders to remove at exit, each with the process that asked for it: a child forked by a
// library that calls exit() instead of _exit() runs the handler too, and must leave its parent's
// folders alone. Made once and never destroyed, so that it is still there when the exit handler
// runs, whatever order the program's static objects go in.
struct PendingFolders {
    // The last process that asked: looked at before the lock, which a forked child may find
    // taken for ever (held by another thread of its parent at the fork).
    std::atomic<qint64> lastOwner{0};
    std::mutex mutex;
    std::map<std::string, qint64> owners;
};

PendingFolders &pendingFolders()
{
    static auto *folders = new PendingFolders;
    return *folders;
}

void removePendingFolders()
{
    PendingFolders &folders = pendingFolders();
    const qint64 self = QCoreApplication::applicationPid();
    if (folders.lastOwner != self)
        return;
    const std::lock_guard lock(folders.mutex);
    for (const auto &[path, owner] : folders.owners) {
        std::error_code ignored; // nothing is left to tell at exit
        if (owner == self)
            std::filesystem::remove_all(path, ignored);
    }
    folders.owners.clear();
}

} // namespace

RemovedAtExit::RemovedAtExit(const QString &folder)
    : folder_(QFile::encodeName(folder).toStdString())
{
    static const bool registered = std::atexit(removePendingFolders) == 0;
    (void)registered;
    PendingFolders &folders = pendingFolders();
    const std::lock_guard lock(folders.mutex);
    folders.owners[folder_] = QCoreApplication::applicationPid();
    folders.lastOwner = QCoreApplication::applicationPid();
}

RemovedAtExit::~RemovedAtExit()
{
    PendingFolders &folders = pendingFolders();
    const std::lock_guard lock(folders.mutex);
    folders.owners.erase(folder_);
}

} // namespace cid
