// A copy of the program in a folder of any name finds its own files there: the window module
// and the Setting.ini beside it. A folder's name is bytes, and need not be UTF-8 (a folder
// named on another system, unpacked from an old archive); the copy names it as the system does.
// Where the stored port cannot be read, the headless mode says so and opens nothing: it never
// runs on a port number other than the one its settings name.
#include "tests/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program (and, for the windows, its module) copied into dir/<name>, a folder named by
// these bytes, with this Setting.ini beside it (null: none). True when it is there.
bool placeCopy(const QTemporaryDir &dir, const QByteArray &name, const QByteArray &settings,
               bool withWindows)
{
    // Made under a name Qt can spell, then given its own.
    const QString staged = dir.filePath(QStringLiteral("staged"));
    if (!QDir().mkpath(staged) ||
        !QFile::copy(QStringLiteral(CID_SETUP_BIN), staged + QStringLiteral("/cid-setup")))
        return false;
    if (withWindows && !QFile::copy(QStringLiteral(CID_GUI_MODULE_BIN),
                                    staged + QStringLiteral("/" CID_GUI_MODULE_NAME)))
        return false;
    if (!settings.isNull()) {
        QFile file(staged + QStringLiteral("/Setting.ini"));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return false;
    }
    const QByteArray target = QFile::encodeName(dir.path()) + '/' + name;
    const qsizetype slash = target.lastIndexOf('/');
    if (::mkdir(target.left(slash).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return std::rename(QFile::encodeName(staged).constData(), target.constData()) == 0;
}

// Starts the program (here, the copy: "./cid-setup") in dir/<name>. QProcess cannot name a
// path that is not UTF-8: the child changes into the folder itself.
void startIn(QProcess &process, const QTemporaryDir &dir, const QByteArray &name,
             const QString &program, const QStringList &arguments,
             const QMap<QString, QString> &environment = {})
{
    ProgramLaunch launch;
    launch.environment = environment;
    process.setProcessEnvironment(programEnvironment(launch));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
    process.setChildProcessModifier([folder] {
        if (::chdir(folder.constData()) != 0)
            ::_exit(120);
    });
    process.start(program, arguments);
}

// unshare's arguments that run a command in a mount namespace of its own, where /proc shows
// nothing.
const QStringList HideProc{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount -t tmpfs none /proc && exec \"$0\" \"$@\"")};

bool canHideProc()
{
    return QProcess::execute(QStringLiteral("unshare"), HideProc + QStringList{"true"}) == 0;
}

// Qt cannot name what lies in a folder whose name is not UTF-8, nor remove it.
void removeAll(const QTemporaryDir &dir)
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
}

struct Outcome {
    int status = -1;
    QString err;
};

Outcome finish(QProcess &process)
{
    Outcome outcome;
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Folder names: plain, UTF-8 beyond ASCII, and bytes that are no UTF-8 at all.
void folderNames()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("cid-setup");
    QTest::newRow("Persian, UTF-8") << QByteArray("\xd9\xbe\xd9\x88\xd8\xb1\xd8\xaa");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9");
    QTest::newRow("not UTF-8 twice over") << QByteArray("caf\xe9/\xff\xfe");
}

} // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void headlessCopyReadsTheSettingsBesideIt_data();
    void headlessCopyReadsTheSettingsBesideIt();
    void windowsStartWhereverTheCopyLies_data() { folderNames(); }
    void windowsStartWhereverTheCopyLies();
    void storedPortThatCannotBeReadOpensNothing_data();
    void storedPortThatCannotBeReadOpensNothing();
    void namesNotUtf8OnTheCommandLineAreRefused_data();
    void namesNotUtf8OnTheCommandLineAreRefused();
};

// Without /proc (a container, a chroot) the program finds itself by the path it was started
// from, as the system kept it.
void TestProgramFolder::headlessCopyReadsTheSettingsBesideIt_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("hideProc");
    QTest::newRow("plain") << QByteArray("cid-setup") << false;
    QTest::newRow("Persian, UTF-8") << QByteArray("\xd9\xbe\xd9\x88\xd8\xb1\xd8\xaa") << false;
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9") << false;
    QTest::newRow("not UTF-8 twice over") << QByteArray("caf\xe9/\xff\xfe") << false;
    QTest::newRow("not UTF-8, without /proc") << QByteArray("caf\xe9") << true;
}

// Port 77 from the Setting.ini beside the copy; no device there, so the message names it.
void TestProgramFolder::headlessCopyReadsTheSettingsBesideIt()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, hideProc);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    QVERIFY(placeCopy(dir, name, "[Setting]\r\nCallerIDPort=77\r\n", false));
    const QStringList arguments{QStringLiteral("--cli"), QStringLiteral("--port-pattern"),
                                dir.filePath(QStringLiteral("none/port{n}"))};
    QProcess process;
    if (hideProc) {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's runtime needs /proc itself");
#endif
        if (!canHideProc())
            QSKIP("no mount namespace can be made here (needs root or user namespaces)");
        startIn(process, dir, name, QStringLiteral("unshare"),
                HideProc + QStringList{QStringLiteral("./cid-setup")} + arguments);
    } else {
        startIn(process, dir, name, QStringLiteral("./cid-setup"), arguments);
    }
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 2);
    QVERIFY2(outcome.err.contains(QStringLiteral("none/port77\n")), qPrintable(outcome.err));
}

// The windows come up (the module says so when it starts the simulated unit) and end with the
// status of the signal that ends them.
void TestProgramFolder::windowsStartWhereverTheCopyLies()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    QVERIFY(placeCopy(dir, name, "[Setting]\nCallerIDPort=77\n", true));
    QProcess process;
    startIn(process, dir, name, QStringLiteral("./cid-setup"), {QStringLiteral("--simulate")},
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError(),
                              err.contains("every port number opens the simulated unit") ||
                                  process.state() == QProcess::NotRunning),
                             60000);
    QVERIFY2(process.state() == QProcess::Running, err.constData());
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
}

// The headless mode opens nothing on the default port when its stored one cannot be read.
void TestProgramFolder::storedPortThatCannotBeReadOpensNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named"); // what the one line names
    QTest::newRow("Setting.ini is a folder") << "folder"
                                             << "it is not a plain file";
    QTest::newRow("Setting.ini over the size limit") << "oversized"
                                                     << "it is larger than";
}

void TestProgramFolder::storedPortThatCannotBeReadOpensNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    const QByteArray name = "copy";
    QByteArray settings = "[Setting]\nCallerIDPort=77\n";
    if (kind == QLatin1String("oversized"))
        settings += QByteArray(16 * 1024 * 1024, ';');
    QVERIFY(placeCopy(dir, name, kind == QLatin1String("folder") ? QByteArray() : settings, false));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.filePath(QStringLiteral("copy"))).mkdir(QStringLiteral("Setting.ini")));
    const QStringList arguments{QStringLiteral("--cli"), QStringLiteral("--port-pattern"),
                                dir.filePath(QStringLiteral("none/port{n}"))};
    QProcess process;
    startIn(process, dir, name, QStringLiteral("./cid-setup"), arguments);
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 2);
    QVERIFY2(!outcome.err.contains(QStringLiteral("none/port")), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("--port")), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(QLatin1Char('\n')), 1);
}

// A path given on the command line or in the environment arrives decoded; where its bytes are
// not UTF-8, Qt would name another file (the same name with U+FFFD in their place), and write
// there. Such a path is refused with one line, and nothing is made under either spelling.
void TestProgramFolder::namesNotUtf8OnTheCommandLineAreRefused_data()
{
    QTest::addColumn<QString>("script"); // $1: a folder whose name is not UTF-8
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("lines"); // of standard error
    QTest::newRow("--log") << R"(exec "$0" --cli --simulate --log "$1/traffic.log")" << 64
                           << "--log" << 1;
    QTest::newRow("--port-pattern")
        << R"(exec "$0" --cli --simulate --port 1 --port-pattern "$1/port{n}")" << 64
        << "--port-pattern" << 1;
    QTest::newRow("CID_PORT_PATTERN") << R"(CID_PORT_PATTERN="$1/port{n}" exec "$0" --cli --port 1)"
                                      << 64 << "CID_PORT_PATTERN" << 1;
    QTest::newRow("TMPDIR of the simulated unit")
        << R"(TMPDIR="$1" exec "$0" --cli --simulate)" << 5 << "TMPDIR" << 2;
}

void TestProgramFolder::namesNotUtf8OnTheCommandLineAreRefused()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, named);
    QFETCH(int, lines);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    const QByteArray root = QFile::encodeName(dir.path());
    // The folder as the system names it, and as Qt would read its name.
    const QByteArray folder = root + "/caf\xe9";
    const QByteArray misread = root + "/caf\xef\xbf\xbd";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QCOMPARE(::mkdir(misread.constData(), 0700), 0);
    ProgramLaunch launch;
    QProcess process;
    process.setProcessEnvironment(programEnvironment(launch));
    // The shell makes the bytes: QProcess passes text only.
    process.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("set -- \"$(printf '%s/caf\\351' \"$1\")\"; ") + script,
                   QStringLiteral(CID_SETUP_BIN), dir.path()});
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(QLatin1Char('\n')), lines);
    QVERIFY(::rmdir(folder.constData()) == 0);  // empty
    QVERIFY(::rmdir(misread.constData()) == 0); // empty
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_ProgramFolder.moc"
