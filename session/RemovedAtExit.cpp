#include "session/RemovedAtExit.h"

#include <QCoreApplication>
#include <QFile>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include "common/FatalSignals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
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

#ifdef Q_OS_LINUX
// The folders once more, for a fault's handler, which may take no lock: plain data in fixed
// places, each claimed by the process that asked (0: free) once its path is written.
struct FolderAtFault {
    std::atomic<qint64> owner{0};
    char path[1024] = {};
};
std::array<FolderAtFault, 4> foldersAtFault;

// Removes the folder and the entries it holds (links themselves; a folder inside it stays),
// with plain system calls.
void removeFolderAtFault(const char *path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        long got = 0;
        while ((got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                struct Entry {
                    ino64_t inode;
                    off64_t next;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto *entry = reinterpret_cast<const Entry *>(buffer + at);
                const bool dots =
                    entry->name[0] == '.' &&
                    (entry->name[1] == '\0' || (entry->name[1] == '.' && entry->name[2] == '\0'));
                if (!dots)
                    ::unlinkat(folder, entry->name, 0);
                at += entry->length;
            }
        }
        ::close(folder);
    }
    ::rmdir(path);
}

void removeFoldersAtFault()
{
    const qint64 self = ::getpid();
    for (FolderAtFault &folder : foldersAtFault) {
        if (folder.owner.load() == self)
            removeFolderAtFault(folder.path);
    }
}
#endif

} // namespace

RemovedAtExit::RemovedAtExit(const QString &folder)
    : folder_(QFile::encodeName(folder).toStdString())
{
#ifdef Q_OS_LINUX
    for (std::size_t i = 0; i < foldersAtFault.size(); ++i) {
        FolderAtFault &slot = foldersAtFault[i];
        if (slot.owner.load() != 0 || folder_.size() >= sizeof slot.path)
            continue;
        std::memcpy(slot.path, folder_.c_str(), folder_.size() + 1);
        slot.owner = ::getpid();
        faultSlot_ = int(i);
        undoAtFatalSignal(removeFoldersAtFault);
        break;
    }
#endif
    static const bool registered = std::atexit(removePendingFolders) == 0;
    (void)registered;
    PendingFolders &folders = pendingFolders();
    const std::lock_guard lock(folders.mutex);
    folders.owners[folder_] = QCoreApplication::applicationPid();
    folders.lastOwner = QCoreApplication::applicationPid();
}

RemovedAtExit::~RemovedAtExit()
{
#ifdef Q_OS_LINUX
    if (faultSlot_ >= 0)
        foldersAtFault[std::size_t(faultSlot_)].owner = 0;
#endif
    PendingFolders &folders = pendingFolders();
    const std::lock_guard lock(folders.mutex);
    folders.owners.erase(folder_);
}

} // namespace cid
