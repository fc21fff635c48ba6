#include "settings/IniText.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace cid;

namespace {

const QString Section = QStringLiteral("Setting");
const QString Key = QStringLiteral("CallerIDPort");

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    QTest::newRow("second section of the same name")
        << QByteArray("[Setting]\nA=1\n[Setting]\nCallerIDPort=8\n") << "1";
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
    QTest::newRow("a carriage return alone ends no line")
        << QByteArray("eCallerIDPort=7\r")
        << QByteArray("eCallerIDPort=7\r\n[Setting]\nCallerIDPort=7\n");
    QTest::newRow("other bytes kept") << QByteArray("\xff\xfe junk\n[Setting]\ncallerIDport = 3 \n")
                                      << QByteArray("\xff\xfe junk\n[Setting]\nCallerIDPort=7\n");
}

void TestSettingsFile::writeKeepsEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(withIniValue(before, Section, Key, QStringLiteral("7")), after);

    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    writeBytes(settings.besideExecutablePath(), before);
    QVERIFY(settings.writePort(QStringLiteral("7")));
    QCOMPARE(readBytes(settings.besideExecutablePath()), after);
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
    QTest::newRow("10,000 characters")
        << QString(10000, QLatin1Char('x')) << QString(254, QLatin1Char('x'));
}

void TestSettingsFile::storedTextReadsBackTheSame()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    QVERIFY(settings.writePort(QStringLiteral("1")));
    QVERIFY(settings.writePort(typed));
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
    QVERIFY(settings.writePort(QStringLiteral("12")));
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
    QVERIFY(settings.writePort(QStringLiteral("4")));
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
    QVERIFY(settings.writePort(QStringLiteral("6")));
    QCOMPARE(settings.readPort(), QStringLiteral("6")); // the user's own choice wins
    QFile::setPermissions(bin,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
