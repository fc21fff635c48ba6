/*
 * Arms an undo step that removes a folder when the program ends without the ordinary cleanup. Two
 * routines are handed over: a thorough one for exit(), and on Linux a limited one for a fault,
 * where the heap may be unusable.
 */
#include "session/RemovedAtExit.h"

#include <QFile>

#include <filesystem>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace cid {

namespace {

void removeFolder(const char *path)
{
    std::error_code ignored; // nothing is left to tell at exit
    std::filesystem::remove_all(path, ignored);
}

#ifdef Q_OS_LINUX
// Removes the folder and the entries it holds (links themselves; a folder inside it stays),
// with plain system calls.
void removeFolderAtFault(const char *path)
{
    // O_NOFOLLOW makes the open fail if a link stands in the folder's place, so nothing behind the
    // link is emptied.
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        long got = 0;
        while ((got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                // Mirrors the record the kernel writes. Names run past the one-byte array, so the
                // step to the next record uses length, not the struct's size.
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
#else
constexpr UndoneAtExit::Undo removeFolderAtFault = nullptr;
#endif

} // namespace

RemovedAtExit::RemovedAtExit(const QString &folder)
{
    undone_.arm(removeFolder, removeFolderAtFault, QFile::encodeName(folder).toStdString());
}

} // namespace cid
