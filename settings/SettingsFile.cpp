#include "settings/SettingsFile.h"

#include "settings/FileOnDisk.h"
#include "settings/IniText.h"
#include "settings/ProgramPlace.h"

#include <QDir>

#include <optional>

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
    qint64 modifiedMs = 0;
};

// The file beside the program is replaced only when it is a plain file of this user's with no
// other name; the per-user file is the user's own, and a link to it is followed.
enum class Links { Refuse, Follow };

Place inspect(const SystemPath &path, Links links)
{
    Place place;
    if (path.isEmpty()) {
        place.whyNot = QStringLiteral("no such place");
        return place;
    }
    const FileFacts facts = factsOf(path);
    place.exists = facts.exists;
    place.modifiedMs = facts.modifiedMs;
    if (place.exists) {
        if (facts.isSymLink && links == Links::Refuse)
            place.whyNot = QStringLiteral("it is a symbolic link");
        else if (!facts.isFile)
            place.whyNot = QStringLiteral("it is not a plain file");
        else if (facts.size > SettingsFile::MaxFileSize)
            place.whyNot =
                QStringLiteral("it is larger than %1 bytes").arg(SettingsFile::MaxFileSize);
        if (facts.isFile && facts.size <= SettingsFile::MaxFileSize) {
            QString why;
            place.content = readWhole(path, SettingsFile::MaxFileSize, &why);
            if (place.whyNot.isEmpty())
                place.whyNot = why;
        }
        if (place.whyNot.isEmpty() && !facts.ownedByThisUser)
            place.whyNot = QStringLiteral("it belongs to another user");
        else if (place.whyNot.isEmpty() && facts.hasOtherHardLinks)
            place.whyNot = QStringLiteral("it has other hard links");
        // Made read-only by its owner: not replaced, not even by root (who may write anyway).
        if (place.whyNot.isEmpty() && !facts.ownerMayWrite)
            place.whyNot = QStringLiteral("it is read-only");
        if (place.whyNot.isEmpty() && !withIniValue(*place.content, Section, Key, DefaultPort))
            place.whyNot = QStringLiteral("its encoding cannot be written back");
    }
    if (place.whyNot.isEmpty() && !mayReplace(path))
        place.whyNot = QStringLiteral("its folder cannot be written");
    return place;
}

std::optional<QString> portIn(const std::optional<QByteArray> &content)
{
    const auto value = content ? iniValue(*content, Section, Key) : std::nullopt;
    if (!value)
        return std::nullopt;
    return value->trimmed().left(SettingsFile::MaxValueLength).trimmed();
}

QString describe(const SystemPath &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(path)), why);
}

} // namespace

SettingsFile::SettingsFile(const QString &besideExecutableDir, const QString &perUserDir)
    : SettingsFile(inFolders(systemPath(besideExecutableDir), systemPath(perUserDir)))
{}

SettingsFile SettingsFile::inFolders(const SystemPath &besideExecutableDir,
                                     const SystemPath &perUserDir)
{
    SettingsFile settings;
    if (!besideExecutableDir.isEmpty())
        settings.beside_ = pathIn(besideExecutableDir, FileName);
    if (!perUserDir.isEmpty())
        settings.perUser_ = pathIn(perUserDir, FileName);
    return settings;
}

SettingsFile SettingsFile::forApplication()
{
    const SystemPath program = programFolder();
    const SystemPath config = perUserConfigFolder();
    SettingsFile settings =
        inFolders(program.isEmpty() || isInstalledCopy(program) ? SystemPath() : program,
                  config.isEmpty() ? SystemPath() : pathIn(config, QStringLiteral("cid-setup")));
    if (program.isEmpty())
        settings.besideUnknown_ = QStringLiteral(
            "the folder this program lies in cannot be found (neither /proc/self/exe nor the "
            "path it was started from leads to it)");
    return settings;
}

QString SettingsFile::besideExecutablePath() const
{
    return beside_.isEmpty() ? QString() : shownPath(beside_);
}

QString SettingsFile::perUserPath() const
{
    return perUser_.isEmpty() ? QString() : shownPath(perUser_);
}

SettingsFile::StoredPort SettingsFile::storedPort() const
{
    const Place beside = inspect(beside_, Links::Refuse);
    const Place perUser = inspect(perUser_, Links::Follow);
    // The per-user file counts when the file beside the program may not be used, or is not
    // there, or is not newer: a save that succeeds beside the program never touches the
    // per-user file, so a per-user file written as late or later holds the last save.
    bool usePerUser = perUser.content.has_value();
    if (usePerUser && beside.whyNot.isEmpty() && beside.exists)
        usePerUser = perUser.modifiedMs >= beside.modifiedMs;
    if (const auto port = portIn(usePerUser ? perUser.content : beside.content))
        return {*port, {}};
    // Nothing names a port. Where a file that may name one could not be read, or the program
    // cannot tell where a file beside it would be, the port is not known.
    StoredPort stored{DefaultPort, besideUnknown_};
    if (beside.exists && !beside.content)
        stored.unknownBecause = describe(beside_, beside.whyNot);
    else if (perUser.exists && !perUser.content)
        stored.unknownBecause = describe(perUser_, perUser.whyNot);
    return stored;
}

QString SettingsFile::readPort() const
{
    return storedPort().text;
}

SettingsFile::Saved SettingsFile::writePort(const QString &text) const
{
    Saved saved;
    const Place beside = inspect(beside_, Links::Refuse);
    if (beside_.isEmpty()) {
        // An installed copy: the per-user file is its only place, nothing to tell; or the
        // program's own folder is not known.
        if (!besideUnknown_.isEmpty())
            saved.problems << QStringLiteral("the file beside the program: ") + besideUnknown_;
    } else if (beside.whyNot.isEmpty()) {
        const auto content =
            withIniValue(beside.content.value_or(QByteArray()), Section, Key, text);
        const QString why = content ? replaceWhole(beside_, *content)
                                    : QStringLiteral("its encoding cannot hold the text");
        if (why.isEmpty()) {
            saved.path = shownPath(beside_);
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
        why = content ? replaceWhole(perUser_, *content)
                      : QStringLiteral("its encoding cannot hold the text");
    }
    if (why.isEmpty())
        saved.path = shownPath(perUser_);
    else
        saved.problems << describe(perUser_, why);
    return saved;
}

} // namespace cid
