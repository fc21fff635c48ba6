#include "settings/SettingsFile.h"

#include "settings/IniText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

#ifdef Q_OS_WIN
#include "settings/WindowsAccess.h"
#endif

namespace cid {

namespace {

const QString Section = QStringLiteral("Setting");
const QString Key = QStringLiteral("CallerIDPort");
const QString FileName = QStringLiteral("Setting.ini");
const QString DefaultPort = QStringLiteral("1");

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > SettingsFile::MaxFileSize)
        return std::nullopt;
    // As many bytes as the file holds: read() with the limit would reserve all 16 MiB first.
    return file.read(size);
}

bool writeFile(const QString &path, const QString &text)
{
    QByteArray content;
    if (QFileInfo::exists(path)) {
        const auto old = readFile(path);
        if (!old)
            return false; // never replace what could not be read whole
        content = *old;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(withIniValue(content, Section, Key, text));
    return file.commit();
}

} // namespace

SettingsFile::SettingsFile(const QString &besideExecutableDir, const QString &perUserDir)
    : beside_(QDir(besideExecutableDir).filePath(FileName)),
      perUser_(QDir(perUserDir).filePath(FileName))
{}

SettingsFile SettingsFile::forApplication()
{
#ifdef Q_OS_WIN
    const QString config = roamingAppDataFolder(); // %APPDATA%
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return SettingsFile(QCoreApplication::applicationDirPath(),
                        QDir(config).filePath(QStringLiteral("cid-setup")));
}

bool SettingsFile::besideIsWritable() const
{
#ifdef Q_OS_WIN
    return mayWriteFile(beside_); // the folder's access rules, not the read-only attribute
#else
    const QFileInfo file(beside_);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo dir(file.absolutePath());
    return dir.isDir() && dir.isWritable();
#endif
}

QString SettingsFile::readPath() const
{
    if (besideIsWritable() && QFileInfo::exists(beside_))
        return beside_;
    if (QFileInfo::exists(perUser_))
        return perUser_;
    return beside_;
}

QString SettingsFile::writePath() const
{
    return besideIsWritable() ? beside_ : perUser_;
}

QString SettingsFile::readPort() const
{
    const auto content = readFile(readPath());
    const auto value = content ? iniValue(*content, Section, Key) : std::nullopt;
    if (!value)
        return DefaultPort;
    return value->trimmed().left(MaxValueLength).trimmed();
}

bool SettingsFile::writePort(const QString &text) const
{
    const QString path = writePath();
    if (writeFile(path, text))
        return true;
    // The place beside the program looked writable but was not: remember it per user.
    return path != perUser_ && writeFile(perUser_, text);
}

} // namespace cid
