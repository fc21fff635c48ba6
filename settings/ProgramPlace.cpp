/*
 * Tells from the program's folder and the environment where settings may be kept;
 * SettingsFile::forApplication builds its two paths from the answers.
 */
#include "settings/ProgramPlace.h"

#ifdef Q_OS_WIN
#include "settings/WindowsAccess.h"
#else
#include <sys/stat.h>
#endif

namespace cid {

bool isInstalledCopy(const SystemPath &programFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(programFolder);
    return false;
#else
    const SystemPath folder = cleanPath(programFolder);
    for (const QByteArray &prefix : {QByteArray("/usr"), QByteArray("/opt")}) {
        // The added slash keeps a folder such as /usrlocal from matching /usr.
        if (folder == prefix || folder.startsWith(prefix + '/'))
            return true;
    }
    struct stat st {};
    // The path is relative to the program's folder and fixed at build time; only a directory there
    // counts.
    const SystemPath libraries = pathIn(folder, QStringLiteral(CID_PRIVATE_LIBDIR_FROM_BINDIR));
    return ::stat(libraries.constData(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

SystemPath perUserConfigFolder()
{
#ifdef Q_OS_WIN
    return roamingAppDataFolder();
#else
    const SystemPath config = qgetenv("XDG_CONFIG_HOME");
    // An unset variable reads as empty and falls through to HOME like a relative one.
    if (isAbsolutePath(config))
        return cleanPath(config);
    const SystemPath home = qgetenv("HOME");
    if (isAbsolutePath(home))
        return cleanPath(pathIn(home, QStringLiteral(".config")));
    return {};
#endif
}

} // namespace cid
