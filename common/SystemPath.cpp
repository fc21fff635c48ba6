#include "common/SystemPath.h"

#include "common/OutsideText.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <QCoreApplication>

#include <algorithm>
#else
#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace cid {

#ifdef Q_OS_WIN

SystemPath systemPath(const QString &path)
{
    return path;
}

QString shownPath(const SystemPath &path)
{
    return shownText(path);
}

SystemPath pathIn(const SystemPath &folder, QStringView name)
{
    return QDir(folder).filePath(name.toString());
}

SystemPath folderOf(const SystemPath &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(std::max<qsizetype>(slash, 1));
}

SystemPath cleanPath(const SystemPath &path)
{
    return QDir::cleanPath(path);
}

bool isAbsolutePath(const SystemPath &path)
{
    return QDir::isAbsolutePath(path);
}

SystemPath programFolder()
{
    return QCoreApplication::applicationDirPath();
}

#else

SystemPath systemPath(const QString &path)
{
    return QFile::encodeName(path);
}

QString shownPath(const SystemPath &path)
{
    return shownBytes(path);
}

SystemPath pathIn(const SystemPath &folder, QStringView name)
{
    QByteArray own = name.toUtf8();
    if (folder.isEmpty())
        return own;
    return folder.endsWith('/') ? folder + own : folder + '/' + own;
}

SystemPath folderOf(const SystemPath &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return path.left(slash == 0 ? 1 : slash);
}

SystemPath cleanPath(const SystemPath &path)
{
    // Latin-1 gives every byte a character of its own and back: nothing of the path is lost.
    return QDir::cleanPath(QString::fromLatin1(path)).toLatin1();
}

bool isAbsolutePath(const SystemPath &path)
{
    return path.startsWith('/');
}

namespace {

// Where a path leads, with every link resolved; empty when it leads nowhere.
QByteArray resolved(const char *path)
{
    char *real = ::realpath(path, nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

} // namespace

SystemPath programFolder()
{
    QByteArray executable(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size());
    if (length > 0 && length < executable.size()) {
        executable.truncate(length);
    } else {
        // The path the program was started from, kept by the kernel from the execve() call.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): getauxval() gives every value as an integer
        const auto *const started = reinterpret_cast<const char *>(::getauxval(AT_EXECFN));
        executable = started ? resolved(started) : QByteArray();
    }
    return isAbsolutePath(executable) ? folderOf(executable) : SystemPath();
}

#endif

} // namespace cid
