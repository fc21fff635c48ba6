#include "settings/SettingsFile.h"

#include "settings/IniText.h"
#include "settings/ProgramPlace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "settings/WindowsAccess.h"
#endif

namespace cid {

namespace {

const QString Section = QStringLiteral("Setting");
const QString Key = QStringLiteral("CallerIDPort");
const QString FileName = QStringLiteral("Setting.ini");
const QString DefaultPort = QStringLiteral("1");

// One place for the file, and what it holds now.
struct Place {
    bool exists = false;
    std::optional<QByteArray> content; // the whole file, when it could be read
    QString whyNot;                    // why the file may not be replaced; empty when it may
};

// The file beside the program is replaced only when it is a plain file of this user's with no
// other name; the per-user file is the user's own, and a link to it is followed.
enum class Links { Refuse, Follow };

std::optional<QByteArray> readWhole(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // As many bytes as the file holds: read() with the limit would reserve all 16 MiB first.
    QByteArray bytes = file.read(file.size());
    if (file.error() != QFileDevice::NoError || !file.atEnd()) {
        *why = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Whether a new file may be made in the file's folder and put in its place (a folder still to
// be made counts: making it is tried then). On Windows the folder's access rules for this
// process decide, not the read-only attribute: a standard user may not write in Program Files.
bool mayReplace(const QFileInfo &file)
{
    const QFileInfo dir(file.absolutePath());
    if (!dir.exists())
        return true;
#ifdef Q_OS_WIN
    const QString fresh = QDir(dir.absoluteFilePath()).filePath(QStringLiteral("Setting.ini.new"));
    return mayWriteFile(fresh) && (!file.exists() || mayWriteFile(file.absoluteFilePath()));
#else
    return dir.isWritable();
#endif
}

Place inspect(const QString &path, Links links)
{
    Place place;
    if (path.isEmpty()) {
        place.whyNot = QStringLiteral("no such place");
        return place;
    }
    const QFileInfo info(path);
    place.exists = info.exists() || info.isSymLink();
    if (place.exists) {
        if (info.isSymLink() && links == Links::Refuse)
            place.whyNot = QStringLiteral("it is a symbolic link");
        else if (!info.isFile())
            place.whyNot = QStringLiteral("it is not a plain file");
        else if (info.size() > SettingsFile::MaxFileSize)
            place.whyNot =
                QStringLiteral("it is larger than %1 bytes").arg(SettingsFile::MaxFileSize);
        if (info.isFile() && info.size() <= SettingsFile::MaxFileSize) {
            QString why;
            place.content = readWhole(path, &why);
            if (place.whyNot.isEmpty())
                place.whyNot = why;
        }
#ifdef Q_OS_UNIX
        struct stat st {};
        if (place.whyNot.isEmpty() && ::stat(QFile::encodeName(path), &st) == 0) {
            if (st.st_uid != ::geteuid())
                place.whyNot = QStringLiteral("it belongs to another user");
            else if (st.st_nlink > 1)
                place.whyNot = QStringLiteral("it has other hard links");
        }
#endif
        // Made read-only by its owner: not replaced, not even by root (who may write anyway).
        if (place.whyNot.isEmpty() && !info.permission(QFile::WriteOwner))
            place.whyNot = QStringLiteral("it is read-only");
        if (place.whyNot.isEmpty() && !withIniValue(*place.content, Section, Key, DefaultPort))
            place.whyNot = QStringLiteral("its encoding cannot be written back");
    }
    if (place.whyNot.isEmpty() && !mayReplace(info))
        place.whyNot = QStringLiteral("its folder cannot be written");
    return place;
}

QString portIn(const std::optional<QByteArray> &content)
{
    const auto value = content ? iniValue(*content, Section, Key) : std::nullopt;
    if (!value)
        return DefaultPort;
    return value->trimmed().left(SettingsFile::MaxValueLength).trimmed();
}

// Writes the whole text to a new file beside the old one, then puts it in place. Any failure
// on the way leaves the old file as it was and gives the reason.
QString replace(const QString &path, const QByteArray &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create its folder");
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0 && errno != EINVAL) { // EINVAL: cannot sync, nothing lost
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return why;
    }
#endif
    if (!file.commit())
        return file.errorString();
    return {};
}

QString describe(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

SettingsFile::SettingsFile(const QString &besideExecutableDir, const QString &perUserDir)
    : beside_(besideExecutableDir.isEmpty() ? QString()
                                            : QDir(besideExecutableDir).filePath(FileName)),
      perUser_(perUserDir.isEmpty() ? QString() : QDir(perUserDir).filePath(FileName))
{}

SettingsFile SettingsFile::forApplication()
{
    const QString program = QCoreApplication::applicationDirPath();
    const QString config = perUserConfigFolder();
    return SettingsFile(isInstalledCopy(program) ? QString() : program,
                        config.isEmpty() ? QString()
                                         : QDir(config).filePath(QStringLiteral("cid-setup")));
}

QString SettingsFile::readPort() const
{
    const Place beside = inspect(beside_, Links::Refuse);
    const Place perUser = inspect(perUser_, Links::Follow);
    // The per-user file counts when the file beside the program may not be used, or is not
    // there, or is not newer: a save that succeeds beside the program never touches the
    // per-user file, so a per-user file written as late or later holds the last save.
    bool usePerUser = perUser.content.has_value();
    if (usePerUser && beside.whyNot.isEmpty() && beside.exists)
        usePerUser = QFileInfo(perUser_).lastModified() >= QFileInfo(beside_).lastModified();
    return portIn(usePerUser ? perUser.content : beside.content);
}

SettingsFile::Saved SettingsFile::writePort(const QString &text) const
{
    Saved saved;
    const Place beside = inspect(beside_, Links::Refuse);
    if (beside_.isEmpty()) {
        // An installed copy: the per-user file is its only place, nothing to tell.
    } else if (beside.whyNot.isEmpty()) {
        const auto content =
            withIniValue(beside.content.value_or(QByteArray()), Section, Key, text);
        const QString why = content ? replace(beside_, *content)
                                    : QStringLiteral("its encoding cannot hold the text");
        if (why.isEmpty()) {
            saved.path = beside_;
            return saved;
        }
        saved.problems << describe(beside_, why);
    } else {
        saved.problems << describe(beside_, beside.whyNot);
    }

    if (perUser_.isEmpty()) {
#ifdef Q_OS_WIN
        saved.problems << QStringLiteral("the per-user file: Windows names no application "
                                         "data folder");
#else
        saved.problems << QStringLiteral("the per-user file: there is no home folder to keep it "
                                         "in (neither XDG_CONFIG_HOME nor HOME is an absolute "
                                         "path)");
#endif
        return saved;
    }
    const Place perUser = inspect(perUser_, Links::Follow);
    QString why = perUser.whyNot;
    if (why.isEmpty()) {
        const auto content =
            withIniValue(perUser.content.value_or(QByteArray()), Section, Key, text);
        why = content ? replace(perUser_, *content)
                      : QStringLiteral("its encoding cannot hold the text");
    }
    if (why.isEmpty())
        saved.path = perUser_;
    else
        saved.problems << describe(perUser_, why);
    return saved;
}

} // namespace cid
