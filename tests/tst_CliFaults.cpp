// The real program against what careless operators and hostile surroundings do to it: a log
// path that is not a file, a full disk, a stalled reader, signals at every stage, closed or
// endless standard streams, a unit that floods the line, a temporary folder that cannot be
// used. Nothing may hang, lose what the run did, or leave anything behind.
#include "sim/PseudoTerminal.h"
#include "tests/FullDisk.h"
#include "tests/LineState.h"
#include "tests/ProgramRun.h"
#include "tests/UnitPort.h"

using namespace cid;

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QRegularExpression LogLine(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} (open |close|tx \d+ |rx \d+ |open failed: |link lost: ))"));

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

// The log's lines of what was sent, without their time stamps.
QStringList sentLines(const QStringList &log)
{
    static const QRegularExpression Sent(QStringLiteral("^\\S+ (tx .*)$"));
    QStringList out;
    for (const QString &line : log) {
        if (const QRegularExpressionMatch match = Sent.match(line); match.hasMatch())
            out << match.captured(1);
    }
    return out;
}

// A run with the initial choices sends protocol 1, then 57600: 200 writes of "1", then of "J",
// one line each.
const QStringList FirstRunSent{QStringLiteral("tx 200 x 31 |1|"),
                               QStringLiteral("tx 200 x 4a |J|")};

// Every line of the log is one the log writes itself.
bool wellFormed(const QStringList &log)
{
    for (const QString &line : log) {
        if (!LogLine.match(line).hasMatch()) {
            qWarning("not a log line: %s", qPrintable(line));
            return false;
        }
    }
    return true;
}

long peakChildMemoryKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The waits these tests choose for themselves, not the program's: each stage lasts long enough
// for the test to reach it and send a signal there, on a loaded machine.
const QString LongWaits = QStringLiteral("3000,3000,3000");

// A headless run on port 3 of the unit's folder, logging its traffic to `log`.
ProgramLaunch loggedRunOnPort3(const QString &pattern, const QString &log)
{
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"),
                        QStringLiteral("--port"),
                        QStringLiteral("3"),
                        QStringLiteral("--port-pattern"),
                        pattern,
                        QStringLiteral("--log"),
                        log};
    return launch;
}

const QString Retrying = QStringLiteral("outcome: retry");

} // namespace

class TestCliFaults : public QObject {
    Q_OBJECT
private slots:
    // First: the peak memory of the children is that of the flooded run alone.
    void floodKeepsMemoryAndLogBounded();
    void logThatIsNotARegularFileIsRefused_data();
    void logThatIsNotARegularFileIsRefused();
    void failedLogWritesAreToldOnce_data();
    void failedLogWritesAreToldOnce();
    void logLinesCannotBeForged();
    void stalledStandardErrorNeverBlocksTheRun();
    void signalsEndEveryStageTidily_data();
    void signalsEndEveryStageTidily();
    void signalsRemoveTheSimulatedUnit_data();
    void signalsRemoveTheSimulatedUnit();
    void faultsUndoWhatTheProgramSetUp_data();
    void faultsUndoWhatTheProgramSetUp();
    void fileSizeLimitIsALogFailure();
    void windowGoesOnWithoutAnUnusableLog();
    void closedStandardStreams_data();
    void closedStandardStreams();
    void endlessInputAtTheRetryPrompt();
    void unwritableOutputEndsNonZeroAfterTheRun_data();
    void unwritableOutputEndsNonZeroAfterTheRun();
    void lostOutputEndsNonZeroInEveryMode_data();
    void lostOutputEndsNonZeroInEveryMode();
    void simulationThatCannotStart_data();
    void simulationThatCannotStart();
    void windowsSayNothingOfTheRuntimeFolder_data();
    void windowsSayNothingOfTheRuntimeFolder();
};

// A FIFO (with or without a reader), a folder, a device, the unit's own port: refused before
// anything is opened for writing, with one line and the wrong-arguments status. Nothing
// reaches the unit.
void TestCliFaults::logThatIsNotARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a reader") << "fifo";
    QTest::newRow("FIFO whose reader never reads") << "fifo-reader";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
    QTest::newRow("the unit's own port") << "port";
    QTest::newRow("a link to the unit's port") << "port-link";
}

void TestCliFaults::logThatIsNotARegularFileIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    UnitPort unit(3);
    QString log = dir.filePath(QStringLiteral("log"));
    int reader = -1;
    if (kind.startsWith(QLatin1String("fifo"))) {
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        if (kind == QLatin1String("fifo-reader"))
            reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(log));
    } else if (kind == QLatin1String("device")) {
        log = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("port")) {
        log = unit.unit().devicePath();
    } else {
        log = unit.path();
    }
    const termios before = lineOf(unit.unit());

    ProgramLaunch launch = loggedRunOnPort3(unit.pattern(), log);
    launch.timeoutMs = 20000;
    const ProgramResult r = runProgram(launch);
    if (reader >= 0)
        ::close(reader);
    QCOMPARE(r.status, 64);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(QStringLiteral("cannot use the traffic log")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("not a regular file")), qPrintable(r.err));
    QCOMPARE(unit.unit().readFor(1, 200), QByteArray());
    QVERIFY(sameLine(lineOf(unit.unit()), before));
}

// A write that fails (standard error that is /dev/full, a full disk, a disk that fills up while
// the unit floods the line) is told once, with the system's reason; the run goes on to its end
// and the status says the log is not whole.
void TestCliFaults::failedLogWritesAreToldOnce_data()
{
    QTest::addColumn<bool>("toFullDisk");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<qint64>("room"); // bytes left on the disk
    QTest::newRow("standard error on /dev/full") << false << "lines=2" << qint64(0);
    QTest::newRow("a full disk") << true << "lines=2" << qint64(0);
    QTest::newRow("a disk that fills up during a flood") << true << "flood" << qint64(10000);
}

void TestCliFaults::failedLogWritesAreToldOnce()
{
    QFETCH(bool, toFullDisk);
    QFETCH(QString, scenario);
    QFETCH(qint64, room);
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=") + scenario,
                        QStringLiteral("--log")};
    launch.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the words below
    FullDisk disk;
    if (toFullDisk) {
        if (!disk.skipReason().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString log = QDir(disk.path()).filePath(QStringLiteral("traffic.log"));
        QFile(log).open(QIODevice::WriteOnly);
        disk.fill(room);
        launch.arguments << log;
    } else {
        launch.arguments << QStringLiteral("-");
        launch.standardErrorFile = QStringLiteral("/dev/full");
    }
    const ProgramResult r = runProgram(launch);
    const bool flooded = scenario == QLatin1String("flood");
    QCOMPARE(r.status, flooded ? 1 : 3); // a flood ends on the retry panel, then end of input
    const QString outcome = flooded ? Retrying : QStringLiteral("outcome: success");
    QCOMPARE(r.out.value(r.out.indexOf(outcome)), outcome);
    if (toFullDisk) {
        QCOMPARE(r.err.count(QStringLiteral("cannot write the traffic log")), 1);
        QVERIFY2(r.err.contains(QStringLiteral("cannot write the traffic log: No space left on "
                                               "device")),
                 qPrintable(r.err));
    }
}

// Texts from outside (here a device path with line breaks in it, which opens) cannot add lines
// of their own.
void TestCliFaults::logLinesCannotBeForged()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    const QString forged =
        QStringLiteral("x\n2026-01-01T00:00:00.000 rx 2 4c 31 |L1|\n2026-01-01T00:00:00.000 close");
    sim::PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir.filePath(forged + QStringLiteral("1"))));
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"),
                        QStringLiteral("--port"),
                        QStringLiteral("1"),
                        QStringLiteral("--port-pattern"),
                        dir.filePath(forged + QStringLiteral("{n}")),
                        QStringLiteral("--log"),
                        log};
    launch.waits = QStringLiteral("200,200,100");
    const ProgramResult r = runProgram(launch);
    QCOMPARE(r.status, 1); // the unit never answers: retry panel, then the end of input
    const QStringList written = lines(log);
    QVERIFY(wellFormed(written));
    const auto kind = [&written](const char *what) {
        return written
            .filter(QRegularExpression(QStringLiteral("^\\S+ %1").arg(QLatin1String(what))))
            .size();
    };
    QCOMPARE(kind("open "), 1);
    QCOMPARE(kind("rx "), 0);
    QCOMPARE(kind("close$"), 1);
}

// The log on standard error, and nobody reading it while the unit floods the line: the run
// still ends on time; what could not be written at once is dropped.
void TestCliFaults::stalledStandardErrorNeverBlocksTheRun()
{
    int stalled[2];
    QCOMPARE(::pipe(stalled), 0);
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=flood-max"),
                        QStringLiteral("--log"), QStringLiteral("-")};
    launch.waits = QStringLiteral("1000,1000,100");
    launch.inChild = [stalled] {
        ::dup2(stalled[1], STDERR_FILENO);
        ::close(stalled[0]);
    };
    launch.timeoutMs = 30000;
    QElapsedTimer clock;
    clock.start();
    const ProgramResult r = runProgram(launch);
    ::close(stalled[1]);
    ::close(stalled[0]);
    QCOMPARE(r.status, 1); // the retry panel, then the end of input
    QVERIFY(r.out.contains(Retrying));
    qInfo("a flooded run with its log on a stalled standard error took %lld ms", clock.elapsed());
}

// SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM in each wait and at the retry
// prompt: the port is closed, its line
// settings are as they were before the program came, its lock is gone, nothing more is sent,
// the log holds every command sent and ends with the closing, and the status is 128 + the
// signal.
void TestCliFaults::signalsEndEveryStageTidily_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("signal");
    QTest::newRow("protocol wait, SIGTERM") << "protocol" << int(SIGTERM);
    QTest::newRow("protocol wait, SIGHUP") << "protocol" << int(SIGHUP);
    QTest::newRow("baud-rate wait, SIGINT") << "baud" << int(SIGINT);
    QTest::newRow("retry prompt, SIGHUP") << "prompt" << int(SIGHUP);
    QTest::newRow("retry prompt, SIGINT") << "prompt" << int(SIGINT);
    QTest::newRow("retry wait, SIGTERM") << "retry" << int(SIGTERM);
    QTest::newRow("protocol wait, SIGQUIT (Ctrl+\\)") << "protocol" << int(SIGQUIT);
    QTest::newRow("baud-rate wait, SIGUSR1") << "baud" << int(SIGUSR1);
    QTest::newRow("retry prompt, SIGUSR2") << "prompt" << int(SIGUSR2);
    QTest::newRow("retry wait, SIGALRM") << "retry" << int(SIGALRM);
    QTest::newRow("retry prompt, SIGQUIT") << "prompt" << int(SIGQUIT);
    // Every other signal whose default is to end a program, without a fault.
    QTest::newRow("protocol wait, SIGPROF") << "protocol" << int(SIGPROF);
    QTest::newRow("baud-rate wait, SIGVTALRM") << "baud" << int(SIGVTALRM);
    QTest::newRow("retry prompt, SIGXCPU") << "prompt" << int(SIGXCPU);
    QTest::newRow("retry wait, SIGIO") << "retry" << int(SIGIO);
    QTest::newRow("protocol wait, SIGPWR") << "protocol" << int(SIGPWR);
    QTest::newRow("baud-rate wait, SIGSTKFLT") << "baud" << int(SIGSTKFLT);
    QTest::newRow("retry prompt, SIGRTMIN") << "prompt" << int(SIGRTMIN);
    QTest::newRow("protocol wait, SIGRTMAX") << "protocol" << int(SIGRTMAX);
}

void TestCliFaults::signalsEndEveryStageTidily()
{
    QFETCH(QString, stage);
    QFETCH(int, signal);
    UnitPort unit(3); // a unit that never answers: this test is its far end
    const termios before = lineOf(unit.unit());
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    ProgramLaunch launch = loggedRunOnPort3(unit.pattern(), log);
    launch.waits = LongWaits;
    QProcess program;
    startProgram(program, launch);
    QVERIFY(program.waitForStarted());

    QByteArray sent = unit.unit().readFor(200, 30000);
    QCOMPARE(sent, QByteArray(200, '1'));
    if (stage != QLatin1String("protocol")) {
        sent += unit.unit().readFor(200, 30000);
        QCOMPARE(sent.size(), 400);
    }
    if (stage == QLatin1String("prompt") || stage == QLatin1String("retry")) {
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += program.readAllStandardOutput(), out.contains("outcome: retry")), 15000);
    }
    if (stage == QLatin1String("retry")) {
        program.write("\n"); // the retry button: the port opens again, then a rest
        QTRY_COMPARE_WITH_TIMEOUT(unit.unit().lineSettings().baud, 57600, 15000);
    }
    if (stage != QLatin1String("prompt"))
        QVERIFY(!locksFor(unit.unit().devicePath()).isEmpty()); // held while the port is open

    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    const ProgramResult r = finishProgram(program, 20000);
    QCOMPARE(r.status, 128 + signal);
    QVERIFY(sameLine(lineOf(unit.unit()), before));
    QCOMPARE(locksFor(unit.unit().devicePath()), QStringList());
    QCOMPARE(unit.unit().readFor(1, 300), QByteArray()); // nothing sent after the signal
    const QStringList written = lines(log);
    QCOMPARE(sentLines(written), FirstRunSent.first(stage == QLatin1String("protocol") ? 1 : 2));
    QVERIFY(written.last().endsWith(QStringLiteral(" close")));
}

// The simulated unit's temporary folder goes with the program, whatever signal ends it.
void TestCliFaults::signalsRemoveTheSimulatedUnit_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
    QTest::newRow("SIGUSR2") << int(SIGUSR2);
    QTest::newRow("SIGALRM") << int(SIGALRM);
    QTest::newRow("SIGPROF") << int(SIGPROF);
    QTest::newRow("SIGPWR") << int(SIGPWR);
    QTest::newRow("SIGRTMIN+3") << int(SIGRTMIN + 3);
}

void TestCliFaults::signalsRemoveTheSimulatedUnit()
{
    QFETCH(int, signal);
    QTemporaryDir temp;
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=silent"),
                        QStringLiteral("--port"), QStringLiteral("1")};
    launch.waits = LongWaits;
    launch.environment.insert(QStringLiteral("TMPDIR"), temp.path());
    QProcess program;
    startProgram(program, launch);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(temp.path()).isEmpty(), 20000);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput(), out.count('\n') >= 2),
                             20000); // the protocol wait
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QCOMPARE(finishProgram(program, 20000).status, 128 + signal);
    QVERIFY(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

// A fault (a crash, an abort) still restores the line, releases the lock and removes the
// simulated unit's folder before the signal ends the program as it would have.
void TestCliFaults::faultsUndoWhatTheProgramSetUp_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGSEGV") << int(SIGSEGV);
    QTest::newRow("SIGBUS") << int(SIGBUS);
    QTest::newRow("SIGILL") << int(SIGILL);
    QTest::newRow("SIGFPE") << int(SIGFPE);
    QTest::newRow("SIGABRT") << int(SIGABRT);
    QTest::newRow("SIGSYS") << int(SIGSYS);
    QTest::newRow("SIGTRAP") << int(SIGTRAP);
}

void TestCliFaults::faultsUndoWhatTheProgramSetUp()
{
    QFETCH(int, signal);
    // On a port of the test's own, in the protocol wait.
    UnitPort unit(3);
    const termios before = lineOf(unit.unit());
    QTemporaryDir dir;
    ProgramLaunch launch = loggedRunOnPort3(unit.pattern(), dir.filePath(QStringLiteral("log")));
    launch.waits = LongWaits;
    QProcess program;
    startProgram(program, launch);
    QCOMPARE(unit.unit().readFor(200, 30000), QByteArray(200, '1'));
    QVERIFY(!locksFor(unit.unit().devicePath()).isEmpty());
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(20000));
    // A sanitizer's own handler, which the fault goes on to, reports it and exits instead.
    QVERIFY(program.exitStatus() == QProcess::CrashExit || (Sanitized && program.exitCode() != 0));
    QVERIFY(sameLine(lineOf(unit.unit()), before));
    QCOMPARE(locksFor(unit.unit().devicePath()), QStringList());

    // With the simulated unit: its folder goes too.
    QTemporaryDir temp;
    ProgramLaunch simulated;
    simulated.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=silent")};
    simulated.waits = LongWaits;
    simulated.environment.insert(QStringLiteral("TMPDIR"), temp.path());
    QProcess second;
    startProgram(second, simulated);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += second.readAllStandardOutput(), out.count('\n') >= 2),
                             20000); // the protocol wait
    QVERIFY(!QDir(temp.path()).isEmpty());
    QCOMPARE(::kill(pid_t(second.processId()), signal), 0);
    QVERIFY(second.waitForFinished(20000));
    QVERIFY(second.exitStatus() == QProcess::CrashExit || (Sanitized && second.exitCode() != 0));
    QVERIFY(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

// A file size limit (ulimit -f) that the traffic log meets is a log that cannot be written, as
// on a full disk: the run goes on, the failure is told once, the status is 3, and the simulated
// unit's folder is gone at the end.
void TestCliFaults::fileSizeLimitIsALogFailure()
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    const QString log = dir.filePath(QStringLiteral("big.log"));
    QFile existing(log);
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(QByteArray(1000, 'x')) == 1000);
    existing.close();
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=lines=2"),
                        QStringLiteral("--log"), log};
    launch.environment.insert(QStringLiteral("TMPDIR"), temp.path());
    launch.inChild = [] {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const ProgramResult r = runProgram(launch);
    QCOMPARE(r.status, 3);
    QCOMPARE(r.err.count(QStringLiteral("cannot write the traffic log")), 1);
    QVERIFY2(r.err.contains(QStringLiteral("File too large")), qPrintable(r.err));
    QVERIFY(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

// The windows told of a log they cannot use, and going on: the dialog waits for the operator,
// until a signal ends it the tidy way.
void TestCliFaults::windowGoesOnWithoutAnUnusableLog()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("log"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--log"), fifo, QStringLiteral("--port-pattern"),
                        dir.filePath(QStringLiteral("port{n}"))};
    launch.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launch.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("c")));
    QProcess program;
    startProgram(program, launch);
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT(
        (err += program.readAllStandardError(), err.contains("cannot use the traffic log")), 20000);
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QCOMPARE(finishProgram(program, 20000).status, 128 + SIGTERM);
}

// A standard stream closed at start is the null device to the program: a closed input is the
// end of input (no busy loop), and nothing meant for the console lands in the log. A closed
// output is output lost: the run goes to its end, and the status says so.
void TestCliFaults::closedStandardStreams_data()
{
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("status");
    QTest::newRow("input, at the retry prompt") << 0 << "silent" << 1;
    QTest::newRow("output") << 1 << "lines=3" << 4;
    QTest::newRow("error") << 2 << "lines=3" << 0;
}

void TestCliFaults::closedStandardStreams()
{
    QFETCH(int, closed);
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=") + scenario,
                        QStringLiteral("--log"), log};
    launch.inChild = [closed] {
        ::close(closed);
    };
    launch.timeoutMs = 20000;
    const ProgramResult r = runProgram(launch);
    QCOMPARE(r.status, status);
    const QStringList written = lines(log);
    QCOMPARE(sentLines(written), FirstRunSent);
    QVERIFY(wellFormed(written));
    QVERIFY(written.last().endsWith(QStringLiteral(" close")));
}

// Standard input that never ends a line: memory stays bounded, the overlong line counts as a
// line that is not a retry, and input that never ends a line at all is the end of input.
void TestCliFaults::endlessInputAtTheRetryPrompt()
{
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=silent")};
    launch.inChild = [] {
        const int zero = ::open("/dev/zero", O_RDONLY);
        ::dup2(zero, STDIN_FILENO);
    };
    launch.timeoutMs = 30000;
    const ProgramResult r = runProgram(launch);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.count(QStringLiteral("an empty line retries, q leaves")), 1);
    QVERIFY(r.out.endsWith(QStringLiteral("خروج")));
}

// Standard output that cannot be written: the run goes to its end (the log shows it all), and
// the status says the output was lost.
void TestCliFaults::unwritableOutputEndsNonZeroAfterTheRun_data()
{
    QTest::addColumn<bool>("readerGoesAway");
    QTest::newRow("/dev/full") << false;
    QTest::newRow("the reader goes away (SIGPIPE)") << true;
}

void TestCliFaults::unwritableOutputEndsNonZeroAfterTheRun()
{
    QFETCH(bool, readerGoesAway);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=lines=2"),
                        QStringLiteral("--log"), log};
    int output[2];
    QCOMPARE(::pipe(output), 0);
    if (readerGoesAway) {
        launch.inChild = [output] {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
        };
    } else {
        launch.standardOutputFile = QStringLiteral("/dev/full");
    }
    QProcess program;
    startProgram(program, launch);
    program.closeWriteChannel();
    ::close(output[1]);
    if (readerGoesAway) {
        char first = 0; // the reader takes one byte of the first line, then goes away
        QCOMPARE(::read(output[0], &first, 1), ssize_t(1));
    }
    ::close(output[0]);
    const ProgramResult r = finishProgram(program, 30000);
    QCOMPARE(r.status, 4);
    const QStringList written = lines(log);
    QCOMPARE(sentLines(written), FirstRunSent);
    QVERIFY(written.last().endsWith(QStringLiteral(" close")));
}

// The program's own output in every mode, lost to a full disk, a standard output closed from
// the start, or a reader that went away before it: the status says so (a run the operator left
// from the retry panel ends with that status, 1, all the same); a line on standard error says
// why, but not for the reader that went away (a script that cut the output short knows why).
void TestCliFaults::lostOutputEndsNonZeroInEveryMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input"); // typed at the retry prompt
    QTest::addColumn<QString>("sink");     // "full", "closed" or "gone"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard error
    const QString full = QStringLiteral("cid-setup: cannot write standard output: No space left "
                                        "on device\n");
    const QString closed = QStringLiteral("cid-setup: cannot write standard output: it was "
                                          "closed when the program started\n");
    const QStringList help{"--help"}, version{"--version"}, json{"--list-ports", "--json"};
    const QStringList run{"--cli", "--simulate=lines=2"};
    const int lost = 4; // the output was not written
    QTest::newRow("--help, full disk") << help << QByteArray() << "full" << lost << full;
    QTest::newRow("--version, closed") << version << QByteArray() << "closed" << lost << closed;
    QTest::newRow("--list-ports --json, full disk")
        << json << QByteArray() << "full" << lost << full;
    QTest::newRow("--list-ports --json, closed")
        << json << QByteArray() << "closed" << lost << closed;
    QTest::newRow("--help, reader gone") << help << QByteArray() << "gone" << lost << "";
    QTest::newRow("--list-ports, reader gone")
        << QStringList{"--list-ports"} << QByteArray() << "gone" << lost << "";
    QTest::newRow("a run, closed") << run << QByteArray() << "closed" << lost << closed;
    QTest::newRow("a run, full disk") << run << QByteArray() << "full" << lost << full;
    // Left from the retry panel: its status (1), and the lost output told all the same.
    const QStringList silent{"--cli", "--simulate=silent"};
    QTest::newRow("a run left with q, full disk")
        << silent << QByteArray("q\n") << "full" << 1 << full;
    QTest::newRow("a run left at the end of input, closed")
        << silent << QByteArray() << "closed" << 1 << closed;
}

void TestCliFaults::lostOutputEndsNonZeroInEveryMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, sink);
    QFETCH(int, status);
    QFETCH(QString, said);
    ProgramLaunch launch;
    launch.arguments = arguments;
    int output[2] = {-1, -1};
    if (sink == QLatin1String("full")) {
        launch.standardOutputFile = QStringLiteral("/dev/full");
    } else if (sink == QLatin1String("closed")) {
        launch.inChild = [] {
            ::close(STDOUT_FILENO);
        };
    } else {
        QCOMPARE(::pipe(output), 0);
        ::close(output[0]); // nobody will ever read it
        launch.inChild = [output] {
            ::dup2(output[1], STDOUT_FILENO);
        };
    }
    QProcess program;
    startProgram(program, launch);
    program.write(input);
    program.closeWriteChannel();
    if (output[1] >= 0)
        ::close(output[1]);
    const ProgramResult r = finishProgram(program, 30000);
    QCOMPARE(r.status, status);
    QCOMPARE(r.err, said);
}

// A unit that floods the line as fast as the pseudo-terminal takes it (hundreds of megabytes
// in a run): the program's memory stays under a fixed bound, the run ends on time, and the log
// keeps its first quarter megabyte after each opening plus a count of the rest.
void TestCliFaults::floodKeepsMemoryAndLogBounded()
{
    const long boundKb = Sanitized ? 160 * 1024 : 64 * 1024;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate=flood-max"),
                        QStringLiteral("--log"), log};
    launch.waits = QStringLiteral("1500,1500,100");
    launch.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                              QStringLiteral("quarantine_size_mb=16"));
    QElapsedTimer clock;
    clock.start();
    const ProgramResult r = runProgram(launch);
    const qint64 took = clock.elapsed();
    QCOMPARE(r.status, 1);
    const long peakKb = peakChildMemoryKb(); // the first child of this test: the flooded run
    qInfo("flooded run: %lld ms, peak memory %ld kB (bound %ld kB), log %lld "
          "bytes",
          took, peakKb, boundKb, QFileInfo(log).size());
    QVERIFY2(peakKb < boundKb, qPrintable(QString::number(peakKb)));
    QVERIFY(QFileInfo(log).size() < 2 * 1024 * 1024);
    const QStringList written = lines(log);
    QVERIFY(!written.filter(QStringLiteral("not logged")).isEmpty());
    QVERIFY(wellFormed(written));
}

// A temporary folder that cannot be used: refused with a line and its own status; nothing is
// made or removed anywhere else.
void TestCliFaults::simulationThatCannotStart_data()
{
    QTest::addColumn<QString>("tmpdir");
    QTest::newRow("/proc") << "/proc";
    QTest::newRow("a file, not a folder") << "file";
}

void TestCliFaults::simulationThatCannotStart()
{
    QFETCH(QString, tmpdir);
    QTemporaryDir dir;
    if (tmpdir == QLatin1String("file")) {
        tmpdir = dir.filePath(QStringLiteral("file"));
        QFile(tmpdir).open(QIODevice::WriteOnly);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate")};
    launch.environment.insert(QStringLiteral("TMPDIR"), tmpdir);
    const ProgramResult r = runProgram(launch);
    if (tmpdir.endsWith(QLatin1String("/file")) && r.status == 0)
        QSKIP("Qt fell back to /tmp for a TMPDIR that is not a folder");
    QCOMPARE(r.status, 5);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith(QStringLiteral("cid-setup: cannot start the simulated unit\n")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Started without a login session (no XDG_RUNTIME_DIR: root through su, a service), the windows
// say nothing of the runtime folder Qt uses instead; a real fault of that folder is still told.
void TestCliFaults::windowsSayNothingOfTheRuntimeFolder_data()
{
    QTest::addColumn<int>("mode"); // of the folder Qt falls back to, made beforehand; 0: none
    QTest::addColumn<QString>("told");
    QTest::newRow("none yet") << 0 << QString();
    QTest::newRow("others may read it") << 0755 << "wrong permissions on runtime directory";
}

void TestCliFaults::windowsSayNothingOfTheRuntimeFolder()
{
    QFETCH(int, mode);
    QFETCH(QString, told);
    QTemporaryDir temp; // Qt's fallback is "runtime-<user name>" in the temporary folder
    if (mode != 0) {
        const passwd *user = getpwuid(geteuid());
        if (!user)
            QSKIP("this user has no name, so Qt's fallback folder is named otherwise");
        const QString runtime =
            temp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
        QVERIFY(QDir().mkdir(runtime));
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
    }
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--simulate")};
    launch.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launch.environment.insert(QStringLiteral("TMPDIR"), temp.path());
    launch.environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                              temp.filePath(QStringLiteral("c")));
    QProcessEnvironment environment = programEnvironment(launch);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CID_SETUP_BIN), launch.arguments);
    // The simulated unit is told of once the application has connected to its platform, which
    // is when Qt looks for the runtime folder.
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(program.readAllStandardError()),
                              err.contains(QLatin1String("opens the simulated unit"))),
                             20000);
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    const ProgramResult r = finishProgram(program, 20000);
    QCOMPARE(r.status, 128 + SIGTERM);
    QStringList lines = (err + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto unitLine = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.startsWith(QLatin1String("cid-setup: every port number opens"));
    });
    QVERIFY(unitLine != lines.end());
    lines.erase(unitLine);
    if (told.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    else
        QVERIFY2(lines.size() == 1 && lines[0].contains(told),
                 qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_CliFaults.moc"
