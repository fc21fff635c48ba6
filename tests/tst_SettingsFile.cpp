#include "settings/IniText.h"
#include "settings/SettingsFile.h"
#include "tests/FileBytes.h"
#include "tests/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace cid;

namespace {

const QString Section = QStringLiteral("Setting");
const QString Key = QStringLiteral("CallerIDPort");

// The text as UTF-16 with its byte order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder(text));
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void readsStoredPort_data();
    void readsStoredPort();
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void storedTextReadsBackTheSame_data();
    void storedTextReadsBackTheSame();
    void createsMissingFile();
    void unreadableFileGivesDefault();
    void unwritablePlaceFallsBackToPerUserFile();
    void perUserFileIsReadWhenProgramPlaceIsReadOnly();
    void fileBesideIsNeverReplacedUnsafely_data();
    void fileBesideIsNeverReplacedUnsafely();
    void fullDiskLeavesTheOldFile_data();
    void fullDiskLeavesTheOldFile();
    void saveThatSucceedsNowhereSaysSo();
};

// What the dialog shows for a given Setting.ini (a null content: no file at all).
void TestSettingsFile::readsStoredPort_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("port");

    QTest::newRow("no file") << QByteArray() << "1";
    QTest::newRow("empty file") << QByteArray("") << "1";
    QTest::newRow("plain") << QByteArray("[Setting]\nCallerIDPort=7\n") << "7";
    QTest::newRow("CRLF") << QByteArray("[Setting]\r\nCallerIDPort=3\r\n") << "3";
    QTest::newRow("no line ending") << QByteArray("[Setting]\nCallerIDPort=4") << "4";
    QTest::newRow("blanks around") << QByteArray("[Setting]\nCallerIDPort=   12  \t\n") << "12";
    QTest::newRow("blanks around names")
        << QByteArray(" [ setting ] \n  callerIDport = 5\n") << "5";
    QTest::newRow("quoted") << QByteArray("[Setting]\nCallerIDPort=\" 6 \"\n") << "6";
    QTest::newRow("letters kept") << QByteArray("[Setting]\nCallerIDPort=abc\n") << "abc";
    QTest::newRow("empty value") << QByteArray("[Setting]\nCallerIDPort=\n") << "";
    QTest::newRow("missing section") << QByteArray("[Other]\nCallerIDPort=9\n") << "1";
    QTest::newRow("missing key") << QByteArray("[Setting]\nPort=9\n") << "1";
    QTest::newRow("key before any section") << QByteArray("CallerIDPort=9\n[Setting]\n") << "1";
    QTest::newRow("key in a later section")
        << QByteArray("[Setting]\nA=1\n[Other]\nCallerIDPort=9\n") << "1";
    QTest::newRow("first of two keys")
        << QByteArray("[Setting]\nCallerIDPort=2\nCallerIDPort=3\n") << "2";
    QTest::newRow("key only in a second section of the same name")
        << QByteArray("[Setting]\nA=1\n[Other]\nB=2\n[Setting]\nCallerIDPort=8\n") << "8";
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[Setting]\r\nCallerIDPort=\xDB\xB7\r\n")
        << QString::fromUtf8("۷");
    QTest::newRow("UTF-16, little endian")
        << utf16(QStringLiteral("[Setting]\r\nCallerIDPort=۸\r\n"), true) << QString::fromUtf8("۸");
    QTest::newRow("UTF-16, big endian")
        << utf16(QStringLiteral("[Setting]\nCallerIDPort=9\n"), false) << "9";
    QTest::newRow("carriage returns alone end the lines")
        << QByteArray("[Other]\rCallerIDPort=1\r[Setting]\rCallerIDPort=6\r") << "6";
    QTest::newRow("inline comment") << QByteArray("[Setting]\nCallerIDPort=7 ; the unit\n") << "7";
    QTest::newRow("inline comment with #")
        << QByteArray("[Setting]\nCallerIDPort=7\t# the unit\n") << "7";
    QTest::newRow("quoted, then a comment")
        << QByteArray("[Setting]\nCallerIDPort=\"7 ;x\" ; the unit's\n") << "7 ;x";
    QTest::newRow("no blank, no comment") << QByteArray("[Setting]\nCallerIDPort=7;8\n") << "7;8";
    QTest::newRow("comment line") << QByteArray("[Setting]\n;CallerIDPort=9\nCallerIDPort=2\n")
                                  << "2";
    QTest::newRow("Persian digits")
        << QByteArray("[Setting]\nCallerIDPort=\xDB\xB7\n") << QString::fromUtf8("۷");
    QTest::newRow("not UTF-8") << QByteArray("[Setting]\nCallerIDPort=\xE9"
                                             "5\n")
                               << QString::fromLatin1("\xE9"
                                                      "5");
    QTest::newRow("long value cut to 254")
        << QByteArray("[Setting]\nCallerIDPort=") + QByteArray(300, '8') + "\n"
        << QString(254, QLatin1Char('8'));
    QTest::newRow("cut, then blanks removed")
        << QByteArray("[Setting]\nCallerIDPort=") + QByteArray(253, '8') + "  9\n"
        << QString(253, QLatin1Char('8'));
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01\x02=\n\x00\x00", 10) << "1";
    QTest::newRow("junk around a good entry")
        << QByteArray("\xff\xfe\x00junk\n[Setting]\nCallerIDPort=2\n\x00\x01", 35) << "2";
    QTest::newRow("a 1 MB line") << QByteArray(1 << 20, 'x') + "\n[Setting]\nCallerIDPort=3\n"
                                 << "3";
}

void TestSettingsFile::readsStoredPort()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, port);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    if (!content.isNull())
        writeBytes(settings.besideExecutablePath(), content);
    QCOMPARE(settings.readPort(), port);
}

// Writing changes the one value and keeps every other byte where it was.
void TestSettingsFile::writeKeepsEverythingElse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("empty file") << QByteArray("") << QByteArray("[Setting]\nCallerIDPort=7\n");
    QTest::newRow("replace in place, CRLF kept")
        << QByteArray(
               "; unit settings\r\n[Setting]\r\nCallerIDPort=1\r\nOther=x\r\n[More]\r\nA=b\r\n")
        << QByteArray(
               "; unit settings\r\n[Setting]\r\nCallerIDPort=7\r\nOther=x\r\n[More]\r\nA=b\r\n");
    QTest::newRow("key added at the end of its section")
        << QByteArray("[Setting]\nOther=x\n\n[More]\nA=b\n")
        << QByteArray("[Setting]\nOther=x\nCallerIDPort=7\n\n[More]\nA=b\n");
    QTest::newRow("key added to a last line without ending")
        << QByteArray("[Setting]\r\nOther=x")
        << QByteArray("[Setting]\r\nOther=x\r\nCallerIDPort=7");
    QTest::newRow("section appended, file's line ending used")
        << QByteArray("[More]\r\nA=b")
        << QByteArray("[More]\r\nA=b\r\n[Setting]\r\nCallerIDPort=7\r\n");
    QTest::newRow("a carriage return alone ends no line where line feeds end them")
        << QByteArray("A=1\rB\n[Setting]\nCallerIDPort=1\r\n")
        << QByteArray("A=1\rB\n[Setting]\nCallerIDPort=7\r\n");
    QTest::newRow("carriage returns alone kept as line endings")
        << QByteArray("[More]\rA=b") << QByteArray("[More]\rA=b\r[Setting]\rCallerIDPort=7\r");
    QTest::newRow("other bytes kept") << QByteArray("\xff\x80 junk\n[Setting]\ncallerIDport = 3 \n")
                                      << QByteArray("\xff\x80 junk\n[Setting]\nCallerIDPort=7\n");
    QTest::newRow("UTF-8 byte order mark kept")
        << QByteArray("\xEF\xBB\xBF; \xD9\x86\r\n[Setting]\r\nCallerIDPort=1\r\n")
        << QByteArray("\xEF\xBB\xBF; \xD9\x86\r\n[Setting]\r\nCallerIDPort=7\r\n");
    QTest::newRow("UTF-16 kept, little endian")
        << utf16(QStringLiteral("; نيوارو\r\n[Setting]\r\nCallerIDPort=1\r\n"), true)
        << utf16(QStringLiteral("; نيوارو\r\n[Setting]\r\nCallerIDPort=7\r\n"), true);
    QTest::newRow("UTF-16 kept, big endian, section added")
        << utf16(QStringLiteral("[More]\nA=b\n"), false)
        << utf16(QStringLiteral("[More]\nA=b\n[Setting]\nCallerIDPort=7\n"), false);
    QTest::newRow("key replaced in the second section that holds it")
        << QByteArray("[Setting]\nA=1\n[Setting]\nCallerIDPort=8\n")
        << QByteArray("[Setting]\nA=1\n[Setting]\nCallerIDPort=7\n");
    QTest::newRow("key added to the first of two sections, none appended")
        << QByteArray("[Setting]\nA=1\n[Other]\n[setting]\nB=2\n")
        << QByteArray("[Setting]\nA=1\nCallerIDPort=7\n[Other]\n[setting]\nB=2\n");
    QTest::newRow("inline comment kept")
        << QByteArray("[Setting]\nCallerIDPort=12   ; the unit's port\n")
        << QByteArray("[Setting]\nCallerIDPort=7   ; the unit's port\n");
    QTest::newRow("a comment right behind the closing quote")
        << QByteArray("[Setting]\nCallerIDPort=\"1\"#port\n")
        << QByteArray("[Setting]\nCallerIDPort=7 #port\n");
    QTest::newRow("quoted value's comment kept")
        << QByteArray("[Setting]\nCallerIDPort=\"1\" # port\n")
        << QByteArray("[Setting]\nCallerIDPort=7 # port\n");
}

void TestSettingsFile::writeKeepsEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(withIniValue(before, Section, Key, QStringLiteral("7")).value_or("refused"), after);

    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    writeBytes(settings.besideExecutablePath(), before);
    QCOMPARE(settings.writePort(QStringLiteral("7")).path, settings.besideExecutablePath());
    QCOMPARE(readBytes(settings.besideExecutablePath()), after);
    QCOMPARE(settings.readPort(), QStringLiteral("7"));
}

// The text is stored as typed and reads back as the dialog will show it.
void TestSettingsFile::storedTextReadsBackTheSame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digit") << "7"
                           << "7";
    QTest::newRow("letters") << "abc"
                             << "abc";
    QTest::newRow("blanks") << "  3 "
                            << "3";
    QTest::newRow("Persian") << QString::fromUtf8("۷") << QString::fromUtf8("۷");
    QTest::newRow("equals sign") << "a=b"
                                 << "a=b";
    QTest::newRow("brackets") << "[x]"
                              << "[x]";
    QTest::newRow("line breaks cannot add lines") << "5\n[Other]\r\nCallerIDPort=9"
                                                  << "5 [Other]  CallerIDPort=9";
    QTest::newRow("what reads as a comment is quoted") << "7 ;x"
                                                       << "7 ;x";
    QTest::newRow("quotes of its own") << "\"7\""
                                       << "\"7\"";
    QTest::newRow("10,000 characters")
        << QString(10000, QLatin1Char('x')) << QString(254, QLatin1Char('x'));
}

void TestSettingsFile::storedTextReadsBackTheSame()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    QVERIFY(settings.writePort(QStringLiteral("1")).stored());
    QVERIFY(settings.writePort(typed).stored());
    QCOMPARE(settings.readPort(), shown);
    const QList<QByteArray> lines = readBytes(settings.besideExecutablePath()).split('\n');
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray &line) { return line.startsWith("CallerIDPort="); }),
             1);
}

void TestSettingsFile::createsMissingFile()
{
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    QVERIFY(!QFile::exists(settings.besideExecutablePath()));
    QVERIFY(settings.writePort(QStringLiteral("12")).stored());
    QVERIFY(readBytes(settings.besideExecutablePath()).contains("[Setting]"));
    QCOMPARE(settings.readPort(), QStringLiteral("12"));
}

void TestSettingsFile::unreadableFileGivesDefault()
{
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    // A directory where the file should be: nothing to read, nothing written over it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Setting.ini")));
    QCOMPARE(settings.readPort(), QStringLiteral("1"));
    settings.writePort(QStringLiteral("5"));
    QVERIFY(QFileInfo(settings.besideExecutablePath()).isDir());
    QCOMPARE(settings.readPort(), QStringLiteral("5")); // remembered per user instead

    if (::geteuid() != 0) { // root reads any file
        QTemporaryDir other;
        const SettingsFile locked(other.path(), other.filePath(QStringLiteral("user")));
        writeBytes(locked.besideExecutablePath(), "[Setting]\nCallerIDPort=9\n");
        QFile::setPermissions(locked.besideExecutablePath(), QFileDevice::WriteOwner);
        QCOMPARE(locked.readPort(), QStringLiteral("1"));
    }
}

void TestSettingsFile::unwritablePlaceFallsBackToPerUserFile()
{
    // An installed program's directory: nobody may create files there. /proc refuses even root.
    QTemporaryDir dir;
    QString readOnly = QStringLiteral("/proc/self");
    if (::geteuid() != 0) {
        readOnly = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(readOnly));
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString user = dir.filePath(QStringLiteral("config/cid-setup"));
    const SettingsFile settings(readOnly, user);
    QCOMPARE(settings.readPort(), QStringLiteral("1"));
    QCOMPARE(settings.writePort(QStringLiteral("4")).path,
             QDir(user).filePath(QStringLiteral("Setting.ini")));
    QCOMPARE(readBytes(QDir(user).filePath(QStringLiteral("Setting.ini"))),
             QByteArray("[Setting]\nCallerIDPort=4\n"));
    QCOMPARE(settings.readPort(), QStringLiteral("4"));
}

void TestSettingsFile::perUserFileIsReadWhenProgramPlaceIsReadOnly()
{
    if (::geteuid() == 0)
        QSKIP("root may write every file: needs an unprivileged user");
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    writeBytes(QDir(bin).filePath(QStringLiteral("Setting.ini")), "[Setting]\nCallerIDPort=2\n");
    QFile::setPermissions(QDir(bin).filePath(QStringLiteral("Setting.ini")),
                          QFileDevice::ReadOwner);
    QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const SettingsFile settings(bin, dir.filePath(QStringLiteral("user")));
    QCOMPARE(settings.readPort(), QStringLiteral("2")); // the shipped default
    QVERIFY(settings.writePort(QStringLiteral("6")).stored());
    QCOMPARE(settings.readPort(), QStringLiteral("6")); // the user's own choice wins
    QFile::setPermissions(bin,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Setting.ini beside the program is replaced only when it is a plain file of this user's with
// no other name, that can be read whole and written back in its own encoding. Otherwise it is
// left exactly as it is, the per-user file holds the text, and the next start finds it there.
void TestSettingsFile::fileBesideIsNeverReplacedUnsafely_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("hard link") << "hardlink";
    QTest::newRow("over the size limit") << "oversized";
    QTest::newRow("encoding cannot hold the text") << "latin1";
    QTest::newRow("another user's file") << "foreign";
    QTest::newRow("folder read-only, file writable") << "readonly-folder";
}

void TestSettingsFile::fileBesideIsNeverReplacedUnsafely()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
    QVERIFY(QDir().mkpath(bin));
    const SettingsFile settings(bin, dir.filePath(QStringLiteral("user")));
    const QString beside = settings.besideExecutablePath();
    QByteArray before = "[Setting]\nCallerIDPort=9\n";
    QString typed = QStringLiteral("100");
    if (kind == QLatin1String("symlink")) {
        writeBytes(elsewhere, before);
        QVERIFY(QFile::link(elsewhere, beside));
    } else if (kind == QLatin1String("hardlink")) {
        writeBytes(elsewhere, before);
        QCOMPARE(::link(QFile::encodeName(elsewhere), QFile::encodeName(beside)), 0);
    } else if (kind == QLatin1String("oversized")) {
        before += QByteArray(SettingsFile::MaxFileSize, ';');
        writeBytes(beside, before);
    } else if (kind == QLatin1String("latin1")) {
        before = "; caf\xE9\n[Setting]\nCallerIDPort=9\n";
        writeBytes(beside, before);
        typed = QString::fromUtf8("۱۰۰");
    } else if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        writeBytes(beside, before);
        QCOMPARE(::chown(QFile::encodeName(beside), 65534, 65534), 0);
    } else if (kind == QLatin1String("readonly-folder")) {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder: checked by the unprivileged run");
        writeBytes(beside, before);
        QVERIFY(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray besideBefore = readBytes(beside);

    const SettingsFile::Saved saved = settings.writePort(typed);
    QCOMPARE(saved.path, settings.perUserPath());
    QCOMPARE(saved.problems.size(), 1);
    QVERIFY2(saved.problems.first().startsWith(beside), qPrintable(saved.problems.first()));
    QCOMPARE(readBytes(beside), besideBefore);
    if (kind == QLatin1String("symlink") || kind == QLatin1String("hardlink")) {
        QCOMPARE(readBytes(elsewhere), before);
        QCOMPARE(QFileInfo(beside).isSymLink(), kind == QLatin1String("symlink"));
    }
    QCOMPARE(settings.readPort(), typed); // the next start finds what the operator confirmed
    QFile::setPermissions(bin,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A full disk under the program's folder: the old file stays byte for byte, the text goes to
// the per-user file, and the next start shows it. With the per-user file on the full disk too,
// it is stored nowhere and says so.
void TestSettingsFile::fullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("small file") << QByteArray("[Setting]\nCallerIDPort=9\n");
    QTest::newRow("file with other sections")
        << QByteArray("; shipped\r\n[Setting]\r\nCallerIDPort=9\r\n[Unit]\r\nModel=2\r\n");
    QTest::newRow("no file yet") << QByteArray();
}

void TestSettingsFile::fullDiskLeavesTheOldFile()
{
    QFETCH(QByteArray, before);
    FullDisk disk;
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    QTemporaryDir user;
    const SettingsFile settings(disk.path(), user.path());
    if (!before.isNull())
        writeBytes(settings.besideExecutablePath(), before);
    disk.fill();

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("100"));
    QCOMPARE(saved.path, settings.perUserPath());
    QCOMPARE(saved.problems.size(), 1);
    QCOMPARE(QFile::exists(settings.besideExecutablePath()), !before.isNull());
    QCOMPARE(readBytes(settings.besideExecutablePath()), before);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("filler")} +
                 (before.isNull() ? QStringList() : QStringList{QStringLiteral("Setting.ini")}));
    QCOMPARE(settings.readPort(), QStringLiteral("100"));
}

void TestSettingsFile::saveThatSucceedsNowhereSaysSo()
{
    FullDisk disk;
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    const QString userDir = QDir(disk.path()).filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(userDir));
    const SettingsFile settings(disk.path(), userDir);
    writeBytes(settings.besideExecutablePath(), "[Setting]\nCallerIDPort=9\n");
    writeBytes(settings.perUserPath(), "[Setting]\nCallerIDPort=8\n");
    disk.fill();

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("100"));
    QVERIFY(!saved.stored());
    QCOMPARE(saved.problems.size(), 2);
    QCOMPARE(readBytes(settings.besideExecutablePath()), QByteArray("[Setting]\nCallerIDPort=9\n"));
    QCOMPARE(readBytes(settings.perUserPath()), QByteArray("[Setting]\nCallerIDPort=8\n"));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
