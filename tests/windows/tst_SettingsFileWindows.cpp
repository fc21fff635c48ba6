// Setting.ini on Windows: in the system's 8-bit code page (Persian Windows: 1256) with CRLF
// line endings, as the original Windows program writes it; beside the program when its
// folder may be written, else in %APPDATA%\cid-setup. Runs with the Persian system locale.
#include "settings/IniText.h"
#include "settings/SettingsFile.h"
#include "settings/WindowsAccess.h"
#include "tests/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qt_windows.h>

#include <aclapi.h>

using namespace cid;

namespace {

// The file as the original program leaves it on a Persian system: a Persian comment
// ("تنظيمات نيوارو") and another section's Persian value ("پورت دستگاه") in code page 1256,
// CRLF line endings.
const QByteArray Original = "; \xca\xe4\xd9\xed\xe3\xc7\xca \xe4\xed\xe6\xc7\xd1\xe6\r\n"
                            "[Setting]\r\n"
                            "CallerIDPort=7\r\n"
                            "[Other]\r\n"
                            "Name=\x81\xe6\xd1\xca \xcf\xd3\xca\x90\xc7\xe5\r\n";

QByteArray originalWith(const QByteArray &value)
{
    QByteArray bytes = Original;
    return bytes.replace("CallerIDPort=7", "CallerIDPort=" + value);
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A folder this process may not write, as Program Files is for a standard user. On Windows
// one whose access rules let everybody read and nobody write. Wine keeps no access rules on
// files but maps the host's permissions to them: there the host's /proc/self serves, which
// nobody may write.
class ReadOnlyFolder {
public:
    ReadOnlyFolder()
    {
        if (underWine()) {
            path_ = QStringLiteral("Z:/proc/self");
            return;
        }
        path_ = dir_.filePath(QStringLiteral("bin"));
        QDir().mkpath(path_);
        writeBytes(QDir(path_).filePath(QStringLiteral("Setting.ini")),
                   "[Setting]\r\nCallerIDPort=2\r\n");
        setAccess(GENERIC_READ | GENERIC_EXECUTE);
    }
    ~ReadOnlyFolder()
    {
        if (!underWine())
            setAccess(GENERIC_ALL);
    }
    QString path() const { return path_; }
    // Whether a file stands in it that the program may read (wine's /proc/self has none).
    bool hasSettings() const { return !underWine(); }

private:
    void setAccess(DWORD rights)
    {
        wchar_t everyone[] = L"EVERYONE";
        EXPLICIT_ACCESS_W access{};
        BuildExplicitAccessWithNameW(&access, everyone, rights, SET_ACCESS,
                                     SUB_CONTAINERS_AND_OBJECTS_INHERIT);
        PACL acl = nullptr;
        QCOMPARE(SetEntriesInAclW(1, &access, nullptr, &acl), DWORD(ERROR_SUCCESS));
        std::wstring name = QDir::toNativeSeparators(path_).toStdWString();
        const DWORD result =
            SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr);
        LocalFree(acl);
        QCOMPARE(result, DWORD(ERROR_SUCCESS));
    }

    QTemporaryDir dir_;
    QString path_;
};

} // namespace

class TestSettingsFileWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsCodePageText_data();
    void readsCodePageText();
    void writeKeepsEveryOtherByte_data();
    void writeKeepsEveryOtherByte();
    void persianTextReadsBack_data();
    void persianTextReadsBack();
    void besideTheProgramWhenItsFolderMayBeWritten();
    void appDataWhenTheProgramsFolderMayNotBeWritten();
    void forApplicationIsBesideTheProgramAndInAppData();
};

void TestSettingsFileWindows::initTestCase()
{
    QVERIFY2(GetACP() == 1256, "needs the Persian system locale (code page 1256); under wine: "
                               "LC_ALL=fa_IR.UTF-8 with that locale generated");
}

void TestSettingsFileWindows::readsCodePageText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("port");
    QTest::newRow("the original program's file") << Original << "7";
    QTest::newRow("Persian letters") << originalWith("\xe5\xdd\xca") << QString::fromUtf8("هفت");
    QTest::newRow("blanks around, CRLF") << originalWith("  12 \t") << "12";
    QTest::newRow("Latin-1 is not the code page")
        << originalWith("\xc7\xe1") << QString::fromUtf8("ال");
    QTest::newRow("missing key") << QByteArray("[Setting]\r\nPort=3\r\n") << "1";
}

void TestSettingsFileWindows::readsCodePageText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, port);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    writeBytes(settings.besideExecutablePath(), content);
    QCOMPARE(settings.readPort(), port);
}

// Only the value's bytes change; a new file gets CRLF line endings.
void TestSettingsFileWindows::writeKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a number") << Original << "12" << originalWith("12");
    QTest::newRow("Persian letters, code page 1256")
        << Original << QString::fromUtf8("کام") << originalWith("\x98\xc7\xe3");
    QTest::newRow("Persian digits as the digits they are")
        << Original << QString::fromUtf8("۱۲") << originalWith("12");
    QTest::newRow("Arabic-Indic digits too")
        << Original << QString::fromUtf8("٣") << originalWith("3");
    QTest::newRow("new file") << QByteArray() << "3"
                              << QByteArray("[Setting]\r\nCallerIDPort=3\r\n");
    QTest::newRow("a file with LF endings keeps them")
        << QByteArray("[Other]\nA=b\n") << "4"
        << QByteArray("[Other]\nA=b\n[Setting]\nCallerIDPort=4\n");
}

void TestSettingsFileWindows::writeKeepsEveryOtherByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    if (!before.isNull())
        writeBytes(settings.besideExecutablePath(), before);
    QCOMPARE(settings.writePort(typed).path, settings.besideExecutablePath());
    QCOMPARE(readBytes(settings.besideExecutablePath()), after);
}

void TestSettingsFileWindows::persianTextReadsBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters") << QString::fromUtf8("پورت") << QString::fromUtf8("پورت");
    QTest::newRow("digits") << QString::fromUtf8("۷") << "7";
    QTest::newRow("COM and a digit") << QString::fromUtf8("COM۱۰") << "COM10";
}

void TestSettingsFileWindows::persianTextReadsBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    QVERIFY(settings.writePort(typed).stored());
    QCOMPARE(settings.readPort(), shown);
}

void TestSettingsFileWindows::besideTheProgramWhenItsFolderMayBeWritten()
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("AppData/cid-setup"));
    const SettingsFile settings(dir.path(), user);
    QVERIFY(mayWriteFile(settings.besideExecutablePath()));
    QCOMPARE(settings.writePort(QStringLiteral("5")).path, settings.besideExecutablePath());
    QCOMPARE(settings.readPort(), QStringLiteral("5"));
    QVERIFY(!QFile::exists(settings.perUserPath()));
}

void TestSettingsFileWindows::appDataWhenTheProgramsFolderMayNotBeWritten()
{
    const ReadOnlyFolder folder;
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("AppData/cid-setup"));
    const SettingsFile settings(folder.path(), user);
    QVERIFY(!mayWriteFile(settings.besideExecutablePath()));
    // The same reading order as elsewhere: a file shipped beside the program until the user
    // has one of their own.
    QCOMPARE(settings.readPort(), folder.hasSettings() ? QStringLiteral("2") : QStringLiteral("1"));
    QCOMPARE(settings.writePort(QStringLiteral("9")).path, settings.perUserPath());
    QCOMPARE(readBytes(settings.perUserPath()), QByteArray("[Setting]\r\nCallerIDPort=9\r\n"));
    QCOMPARE(settings.readPort(), QStringLiteral("9"));
}

void TestSettingsFileWindows::forApplicationIsBesideTheProgramAndInAppData()
{
    const SettingsFile settings = SettingsFile::forApplication();
    QCOMPARE(settings.besideExecutablePath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/Setting.ini"));
    const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    QVERIFY(!appData.isEmpty());
    QCOMPARE(QDir::cleanPath(settings.perUserPath()).toLower(),
             QDir::cleanPath(appData + QStringLiteral("/cid-setup/Setting.ini")).toLower());
}

QTEST_GUILESS_MAIN(TestSettingsFileWindows)
#include "tst_SettingsFileWindows.moc"
