#include "settings/ProgramPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "settings/WindowsAccess.h"
#endif

namespace cid {

bool isInstalledCopy(const QString &programFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(programFolder);
    return false;
#else
    const QString folder = QDir::cleanPath(programFolder);
    for (const QString &prefix : {QStringLiteral("/usr"), QStringLiteral("/opt")}) {
        if (folder == prefix || folder.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return QFileInfo(QDir(folder).filePath(QStringLiteral(CID_PRIVATE_LIBDIR_FROM_BINDIR))).isDir();
#endif
}

QString perUserConfigFolder()
{
#ifdef Q_OS_WIN
    return roamingAppDataFolder();
#else
    const QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (QDir::isAbsolutePath(config))
        return QDir::cleanPath(config);
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.config"));
    return {};
#endif
}

} // namespace cid
