/*
 * Looks at, reads and replaces whole files, through Qt on Windows and through POSIX calls
 * elsewhere; the build takes one of two sets of the same four functions. Nothing is remembered
 * between calls, so what factsOf or mayReplace answered may have changed by the time readWhole or
 * replaceWhole runs, and these two find their own errors. A failure comes back as text: readWhole
 * sets `why` only when it returns nothing, and replaceWhole returns an empty string for success.
 * New text is complete under a temporary name before it takes the target's.
 */
#include "settings/FileOnDisk.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include "settings/WindowsAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#else
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cid {

#ifdef Q_OS_WIN

FileFacts factsOf(const SystemPath &path)
{
    const QFileInfo info(path);
    FileFacts facts;
    // exists() follows a link, so a link that leads nowhere counts only through isSymLink().
    // Ownership and hard links are not looked up here and keep their defaults.
    facts.exists = info.exists() || info.isSymLink();
    facts.isSymLink = info.isSymLink();
    facts.isFile = info.isFile();
    facts.size = info.size();
    facts.ownerMayWrite = info.permission(QFile::WriteOwner);
    facts.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return facts;
}

std::optional<QByteArray> readWhole(const SystemPath &path, qint64 limit, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // As many bytes as the file holds: read() with the limit would reserve all of it first.
    QByteArray bytes = file.read(std::min(file.size(), limit));
    // Bytes left after the read mean a file above the limit or one that grew since size() was
    // asked: with a limit of 10 and 12 bytes, 10 are read and atEnd() is false.
    if (file.error() != QFileDevice::NoError || !file.atEnd()) {
        *why = file.error() != QFileDevice::NoError
                   ? file.errorString()
                   : QStringLiteral("it is larger than %1 bytes").arg(limit);
        return std::nullopt;
    }
    return bytes;
}

bool mayReplace(const SystemPath &path)
{
    const QFileInfo file(path);
    const QFileInfo dir(file.absolutePath());
    if (!dir.exists())
        return true;
    const QString fresh = QDir(dir.absoluteFilePath()).filePath(QStringLiteral("Setting.ini.new"));
    return mayWriteFile(fresh) && (!file.exists() || mayWriteFile(file.absoluteFilePath()));
}

QString replaceWhole(const SystemPath &path, const QByteArray &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create its folder");
    QSaveFile file(path);
    // Where no temporary file can be made beside the old one, open() must fail rather than write
    // over the old one in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(text) != text.size()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

#else

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder and the folders above it that are missing, made as mkdir -p makes them.
bool makeFolders(const SystemPath &folder)
{
    struct stat st {};
    if (folder.isEmpty() || ::stat(folder.constData(), &st) == 0)
        return !folder.isEmpty() && S_ISDIR(st.st_mode);
    const SystemPath above = folderOf(folder);
    // The comparison ends the recursion at a folder that is its own parent. For /a/b/c with only
    // /a there, b is made first, then c.
    if (!above.isEmpty() && above != folder && !makeFolders(above))
        return false;
    // EEXIST is success because another process may have made the folder since stat() looked.
    return ::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST;
}

// write() may take fewer bytes than offered: when 4 of 10 are taken, the next round offers 6 from
// offset 4. On failure the caller reads the reason from errno, so nothing may come in between.
bool writeAll(int fd, const QByteArray &text)
{
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

FileFacts factsOf(const SystemPath &path)
{
    FileFacts facts;
    struct stat link {};
    if (::lstat(path.constData(), &link) != 0)
        return facts;
    facts.exists = true;
    facts.isSymLink = S_ISLNK(link.st_mode);
    struct stat st {};
    // A link that leads nowhere stops here: it exists, but isFile stays false.
    if (::stat(path.constData(), &st) != 0)
        return facts;
    facts.isFile = S_ISREG(st.st_mode);
    facts.size = st.st_size;
    facts.ownerMayWrite = (st.st_mode & S_IWUSR) != 0;
    facts.ownedByThisUser = st.st_uid == ::geteuid();
    facts.hasOtherHardLinks = st.st_nlink > 1;
    // 5 s and 250000000 ns give 5250; anything finer than a millisecond is dropped, so two files
    // written within the same one compare as equally old.
    facts.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return facts;
}

std::optional<QByteArray> readWhole(const SystemPath &path, qint64 limit, QString *why)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = systemReason(errno);
        return std::nullopt;
    }
    struct stat st {};
    QByteArray bytes;
    // The size only saves reallocations; the loop below decides how much there is. A failed
    // fstat() therefore does no harm.
    if (::fstat(fd, &st) == 0)
        bytes.reserve(qsizetype(std::min<qint64>(st.st_size, limit)) + 1);
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // Checked before appending, so `bytes` never exceeds the limit: with a limit of 10, 8
        // bytes held and 3 more read are refused, while exactly 10 pass.
        if (n < 0 || bytes.size() + n > limit) {
            *why = n < 0 ? systemReason(errno)
                         : QStringLiteral("it is larger than %1 bytes").arg(limit);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    return bytes;
}

bool mayReplace(const SystemPath &path)
{
    const SystemPath folder = folderOf(path).isEmpty() ? SystemPath(".") : folderOf(path);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return true;
    // The folder's permission is what rename() needs; the old file's own mode plays no part here.
    return ::access(folder.constData(), W_OK) == 0;
}

QString replaceWhole(const SystemPath &path, const QByteArray &text)
{
    SystemPath target = path;
    struct stat old {};
    bool replacing = ::lstat(path.constData(), &old) == 0;
    if (replacing && S_ISLNK(old.st_mode)) {
        // The file the link leads to is replaced; the link stays.
        char *real = ::realpath(path.constData(), nullptr);
        if (!real)
            return systemReason(errno);
        target = real;
        std::free(real);
        // `old` still describes the link itself; it must be read again, or the link's mode would
        // go to the new file.
        replacing = ::stat(target.constData(), &old) == 0;
    }
    if (!makeFolders(folderOf(target)))
        return QStringLiteral("cannot create its folder");
    // A name of its own beside the old file; a new file gets rw for everyone less what the
    // process's file mode mask takes away, a replaced one keeps the old one's permissions.
    QByteArray fresh;
    int fd = -1;
    // O_EXCL refuses a name already taken, even by a link, so no other file is overwritten; only
    // that case tries another name. A replacement starts as 0600, so that a private file's text is
    // not open to others before fchmod().
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        fresh = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return systemReason(errno);
    }
    if (fd < 0)
        return systemReason(errno);
    // The sync comes before the rename, so that the name does not lead to text still unwritten.
    // fchmod() is not subject to the mask; & 07777 drops the file type, so 0100640 becomes 0640.
    QString why;
    // The first step that fails says why; the later ones are not taken.
    if (!writeAll(fd, text) ||
        (::fsync(fd) != 0 && errno != EINVAL) || // EINVAL: cannot sync, nothing lost
        (replacing && ::fchmod(fd, old.st_mode & 07777) != 0))
        why = systemReason(errno);
    // Closed even after a failure, and a late write error may show only here; an earlier reason is
    // kept.
    if (::close(fd) != 0 && why.isEmpty())
        why = systemReason(errno);
    // Both names lie in one folder, so the rename replaces the old file in a single step.
    if (why.isEmpty() && ::rename(fresh.constData(), target.constData()) != 0)
        why = systemReason(errno);
    if (!why.isEmpty())
        ::unlink(fresh.constData());
    return why;
}

#endif

} // namespace cid
