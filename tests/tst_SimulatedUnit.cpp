#include "config/ConfigState.h"
#include "config/ReplyParser.h"
#include "serial/SerialLink.h"
#include "sim/Scenario.h"
#include "sim/SimulatedUnit.h"
#include "tests/ProcessCpu.h"
#include "tests/ProgramSide.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace cid;
using cid::sim::Scenario;
using cid::sim::SimulatedUnit;

namespace {

// The program's side, opened as the port dialog opens it but with threshold 1, so every piece
// that arrives is seen.
struct Program : ProgramSide {
    explicit Program(const QString &path)
    {
        link.setPortPattern(path);
        link.setCommPort(1);
        link.setSettings(QStringLiteral("57600,N,8,1"));
        link.setRThreshold(1);
    }
};

} // namespace

class TestSimulatedUnit : public QObject {
    Q_OBJECT
private slots:
    void parsesScenarios_data();
    void parsesScenarios();
    void answersAsTheScenarioSays_data();
    void answersAsTheScenarioSays();
    void answersWhileTheCodesStillCome_data();
    void answersWhileTheCodesStillCome();
    void answersAtOnceRightAfterTheOpening();
    void repliesSatisfyTheParser_data();
    void repliesSatisfyTheParser();
    void garbledUntilReplugged();
    void unpluggedAfterBytesThenBack();
    void unpluggedAfterTime();
    void floodsUntilThePortCloses();
    void anotherOpeningIsNoUnplug();
    void everyDescriptorClosedIsOneUnplug_data();
    void everyDescriptorClosedIsOneUnplug();
    void idleUsesNoCpu();
    void linkReplacesOnlyItsOwnKind_data();
    void linkReplacesOnlyItsOwnKind();
    void toolCleansUpOnEverySignal_data();
    void toolCleansUpOnEverySignal();
    void toolLogsWhatTheUnitNowHolds_data();
    void toolLogsWhatTheUnitNowHolds();
    void toolRefusesWhatItWouldIgnore_data();
    void toolRefusesWhatItWouldIgnore();
};

void TestSimulatedUnit::parsesScenarios_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("lines");
    QTest::newRow("default") << "" << true << 8;
    QTest::newRow("all") << "all" << true << 8;
    QTest::newRow("silent") << "silent" << true << 0;
    QTest::newRow("some lines") << "lines=3,chunked" << true << 3;
    QTest::newRow("blanks") << " lines=2 , noise " << true << 2;
    QTest::newRow("at once, interleaved, one byte")
        << "at-once,interleaved,one-byte,lines=4" << true << 4;
    QTest::newRow("too many lines") << "lines=9" << false << 0;
    QTest::newRow("not a number") << "lines=x" << false << 0;
    QTest::newRow("unknown word") << "fast" << false << 0;
    QTest::newRow("flag with value") << "chunked=1" << false << 0;
}

void TestSimulatedUnit::parsesScenarios()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, lines);
    QString error;
    const auto scenario = Scenario::parse(text, &error);
    QCOMPARE(scenario.has_value(), valid);
    if (valid)
        QCOMPARE(scenario->lines, lines);
    else
        QVERIFY(!error.isEmpty());
}

// The exact bytes a burst of one command brings back.
void TestSimulatedUnit::answersAsTheScenarioSays_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<char>("command");
    QTest::addColumn<QString>("reply");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("protocol 3, every line") << "" << '3' << records("PR", 3, all);
    QTest::newRow("57600, every line") << "" << 'J' << records("BR", 26, all);
    QTest::newRow("34800 reports 25") << "" << 'I' << records("BR", 25, all);
    QTest::newRow("two lines") << "lines=2" << '8' << records("PR", 8, {1, 2});
    QTest::newRow("silent") << "silent" << '1' << QString();
    QTest::newRow("protocol only: protocol") << "protocol-only" << '2' << records("PR", 2, all);
    QTest::newRow("protocol only: baud") << "protocol-only" << 'J' << QString();
    QTest::newRow("line 2 disagrees")
        << "lines=3,mismatch=2" << '5'
        << records("PR", 5, {1}) + records("PR", 6, {2}) + records("PR", 5, {3});
    QTest::newRow("noise between records")
        << "lines=2,noise" << 'E' << records("BR", 21, {1}) + "#~*ab?" + records("BR", 21, {2});
    QTest::newRow("chunked") << "lines=3,chunked" << '4' << records("PR", 4, {1, 2, 3});
    QTest::newRow("at once") << "at-once" << '6' << records("PR", 6, all);
    QTest::newRow("interleaved, line 2 disagrees")
        << "interleaved,lines=3,mismatch=2" << 'F'
        << records("BR", 22, {1}) + records("BR", 23, {2}) + records("BR", 22, {3});
    QTest::newRow("at once, one byte")
        << "at-once,one-byte,lines=2" << 'H' << records("BR", 24, {1, 2});
    QTest::newRow("interleaved, one byte, noise")
        << "interleaved,one-byte,noise,lines=2" << '7'
        << records("PR", 7, {1}) + "#~*ab?" + records("PR", 7, {2});
}

void TestSimulatedUnit::answersAsTheScenarioSays()
{
    QFETCH(QString, scenario);
    QFETCH(char, command);
    QFETCH(QString, reply);
    SimulatedUnit unit(*Scenario::parse(scenario));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));
    QTRY_VERIFY_WITH_TIMEOUT(unit.isPortOpen(), 30000);

    program.send(command);
    program.settle(reply.size());
    QCOMPARE(program.received, reply);
    QCOMPARE(unit.bursts().size(), 1);
    QCOMPARE(unit.bursts()[0].command, command);
    QCOMPARE(unit.bursts()[0].count, 200);
    QCOMPARE(unit.received(), QByteArray(200, command));
    if (scenario.contains(QStringLiteral("chunked")))
        QVERIFY2(program.pieces > 3, "chunked replies arrive in pieces");
}

void TestSimulatedUnit::answersWhileTheCodesStillCome_data()
{
    addAnswerTimingRows();
}

void TestSimulatedUnit::answersWhileTheCodesStillCome()
{
    QFETCH(QString, scenario);
    QFETCH(int, lines);
    QFETCH(int, writes);
    SimulatedUnit unit(*Scenario::parse(scenario));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));
    QTRY_VERIFY(unit.isPortOpen());
    const UnitEvents events(unit);

    program.send('2');
    program.settle(records("PR", 2, linesUpTo(lines)).size());
    verifyAnswerTiming(program.received, lines, events, writes);
}

// The program writes its first code the moment it has opened the terminal: the unit hears of
// the opening first, so the answer it gives at once reaches the program.
void TestSimulatedUnit::answersAtOnceRightAfterTheOpening()
{
    SimulatedUnit unit(*Scenario::parse(QStringLiteral("at-once,lines=2")));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    // Opened and written before the unit's event loop runs again, as another process does.
    const int fd = ::open(QFile::encodeName(unit.portPath()).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    auto closing = qScopeGuard([fd] { ::close(fd); });
    QCOMPARE(::write(fd, "5", 1), ssize_t(1));
    QByteArray received;
    const QByteArray expected = records("PR", 5, {1, 2}).toLatin1();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, n);
            return received.size() >= expected.size();
        }(),
        5000);
    QCOMPARE(received, expected);
}

// A whole exchange as a run makes it, judged by the program's own parser.
void TestSimulatedUnit::repliesSatisfyTheParser_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("protOk");
    QTest::addColumn<int>("baudOk");
    QTest::newRow("all") << "" << 8 << 8;
    QTest::newRow("chunked with noise") << "chunked,noise,delay-ms=20" << 8 << 8;
    QTest::newRow("interleaved in one-byte pieces") << "interleaved,one-byte" << 8 << 8;
    QTest::newRow("three lines") << "lines=3" << 3 << 3;
    QTest::newRow("one line disagrees") << "mismatch=4" << 7 << 7;
}

void TestSimulatedUnit::repliesSatisfyTheParser()
{
    QFETCH(QString, scenario);
    QFETCH(int, protOk);
    QFETCH(int, baudOk);
    SimulatedUnit unit(*Scenario::parse(scenario));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));

    ConfigState s;
    s.ProtCode = 6;
    program.send('6'); // at least the lines that agree, noise or not
    program.settle(records("PR", 6, linesUpTo(protOk)).size());
    parseReplies(s, program.received, [](const QString &) {});
    s.BaudCode = 27;
    program.send('K');
    program.settle(program.received.size() + records("BR", 27, linesUpTo(baudOk)).size());
    parseReplies(s, program.received, [](const QString &) {});
    QCOMPARE(int(s.ProtOkCount), protOk);
    QCOMPARE(int(s.BaudOkCount), baudOk);
    QCOMPARE(unit.protocol(), 6);
    QCOMPARE(unit.baudCode(), 27);
}

void TestSimulatedUnit::garbledUntilReplugged()
{
    SimulatedUnit unit(*Scenario::parse(QStringLiteral("garble,lines=2")));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));

    program.send('J'); // 57600: the unit keeps talking at the line's rate
    program.settle(records("BR", 26, {1, 2}).size());
    QCOMPARE(program.received, records("BR", 26, {1, 2}));

    program.received.clear();
    program.send('G'); // 9600: from now on it talks too slowly to be read
    program.settle(records("BR", 23, {1, 2}).size());
    QCOMPARE(program.received.size(), records("BR", 23, {1, 2}).size());
    QVERIFY(!program.received.contains(QStringLiteral("BR=")));
    program.received.clear();
    program.send('1'); // garbled too: as many characters, none of them a record
    program.settle(records("PR", 1, {1, 2}).size());
    QCOMPARE(program.received.size(), records("PR", 1, {1, 2}).size());
    QVERIFY(!program.received.contains(QStringLiteral("PR=")));

    // The program closes and reopens the port: unplugged and plugged in again.
    QSignalSpy closed(&unit, &SimulatedUnit::portClosed);
    program.link.setPortOpen(false);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);
    QVERIFY(program.link.setPortOpen(true));
    QTRY_VERIFY_WITH_TIMEOUT(unit.isPortOpen(), 30000);
    program.received.clear();
    program.send('1');
    program.settle(records("PR", 1, {1, 2}).size());
    QCOMPARE(program.received, records("PR", 1, {1, 2}));
}

void TestSimulatedUnit::unpluggedAfterBytesThenBack()
{
    SimulatedUnit unit(*Scenario::parse(QStringLiteral("unplug-after-bytes=100,replug-ms=300")));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));
    QSignalSpy lost(&program.link, &SerialLink::linkLost);
    QSignalSpy back(&unit, &SimulatedUnit::pluggedIn);

    program.send('2');
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QVERIFY(!unit.isPluggedIn());
    QVERIFY(!program.link.PortOpen());
    QVERIFY(!program.link.setPortOpen(true)); // nothing there while unplugged

    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 30000);
    QVERIFY2(program.link.setPortOpen(true), qPrintable(program.link.lastError().detail()));
    program.received.clear();
    program.send('2'); // unplugged once only: now it answers
    program.settle(records("PR", 2, linesUpTo(8)).size());
    QCOMPARE(program.received, records("PR", 2, {1, 2, 3, 4, 5, 6, 7, 8}));
}

void TestSimulatedUnit::unpluggedAfterTime()
{
    SimulatedUnit unit(*Scenario::parse(QStringLiteral("unplug-after-ms=200,replug-ms=-1")));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QSignalSpy lost(&program.link, &SerialLink::linkLost);
    QTest::qWait(300); // the clock starts when the port is first opened, not before
    QVERIFY(program.link.setPortOpen(true));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QVERIFY(!QFileInfo::exists(unit.portPath()));
    QTest::qWait(200);
    QVERIFY(!unit.isPluggedIn()); // never plugged in again
}

void TestSimulatedUnit::floodsUntilThePortCloses()
{
    SimulatedUnit unit(*Scenario::parse(QStringLiteral("flood")));
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));
    QTest::qWait(200);
    QVERIFY(program.received.isEmpty()); // quiet until the first command
    program.send('1');
    // More than the answer of eight lines could ever be, and still coming.
    QTRY_VERIFY_WITH_TIMEOUT(program.received.size() > 1500, 30000);
    QSignalSpy closed(&unit, &SimulatedUnit::portClosed);
    program.link.setPortOpen(false);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);
    QSignalSpy sent(&unit, &SimulatedUnit::bytesSent);
    QTest::qWait(100);
    QCOMPARE(sent.count(), 0);
}

// A second descriptor opened and closed while the program holds the terminal, both before the
// unit has read of either (so that the two openings reach it as one event), is no unplug: the
// unit still answers the program.
void TestSimulatedUnit::anotherOpeningIsNoUnplug()
{
    SimulatedUnit unit;
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    QSignalSpy closed(&unit, &SimulatedUnit::portClosed);
    const QByteArray device = unit.devicePath().toLocal8Bit();
    const int program = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(program >= 0);
    const auto closeProgram = qScopeGuard([program] { ::close(program); });
    const int other = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(other >= 0);
    ::close(other);
    const QByteArray codes(200, '4');
    QCOMPARE(::write(program, codes.constData(), size_t(codes.size())), ssize_t(codes.size()));
    QByteArray heard;
    const QByteArray last("L8 PR=4\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 char buffer[512];
                                 ssize_t n;
                                 while ((n = ::read(program, buffer, sizeof buffer)) > 0)
                                     heard.append(buffer, n);
                                 return heard.endsWith(last);
                             }()),
                             30000);
    QCOMPARE(closed.count(), 0);
    QVERIFY(unit.isPortOpen());
}

// A program that holds the terminal through two descriptors lets go of it when it has closed
// both, however the openings and closings reach the unit (two in a row that the unit has not
// read yet come as one event): the unit sees one unplug then, not before, and hears the next
// opening.
void TestSimulatedUnit::everyDescriptorClosedIsOneUnplug_data()
{
    QTest::addColumn<bool>("openedApart"); // the unit hears of each opening before the next
    QTest::addColumn<bool>("closedApart"); // the same for the closings
    QTest::newRow("opened together, closed together") << false << false;
    QTest::newRow("opened apart, closed together") << true << false;
    QTest::newRow("opened apart, closed apart") << true << true;
}

void TestSimulatedUnit::everyDescriptorClosedIsOneUnplug()
{
    QFETCH(bool, openedApart);
    QFETCH(bool, closedApart);
    SimulatedUnit unit;
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    QSignalSpy opened(&unit, &SimulatedUnit::portOpened);
    QSignalSpy closed(&unit, &SimulatedUnit::portClosed);
    QSignalSpy received(&unit, &SimulatedUnit::bytesReceived);
    const QByteArray device = unit.devicePath().toLocal8Bit();
    // The unit reads of the openings and closings so far before it reads what comes through
    // the descriptor (a byte that is no command).
    const auto heard = [&](int fd) {
        const qsizetype before = received.count();
        return ::write(fd, "x", 1) == 1 &&
               QTest::qWaitFor([&] { return received.count() > before; }, 30000);
    };
    int fds[2] = {-1, -1};
    const auto closeAll = qScopeGuard([&fds] {
        for (const int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    });
    for (int &fd : fds) {
        fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        if (openedApart)
            QVERIFY(heard(fd));
    }
    QVERIFY(heard(fds[1]));
    QCOMPARE(opened.count(), 1);
    QVERIFY(unit.isPortOpen());

    ::close(std::exchange(fds[0], -1));
    if (closedApart) {
        QVERIFY(heard(fds[1]));
        QCOMPARE(closed.count(), 0); // still held
        QVERIFY(unit.isPortOpen());
    }
    ::close(std::exchange(fds[1], -1));
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);
    QVERIFY(!unit.isPortOpen());

    fds[0] = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fds[0] >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 30000);
    QVERIFY(unit.isPortOpen());
    QCOMPARE(closed.count(), 1);
}

void TestSimulatedUnit::idleUsesNoCpu()
{
    SimulatedUnit unit;
    QTemporaryDir dir;
    QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
    Program program(unit.portPath());
    QVERIFY(program.link.setPortOpen(true));
    program.send('1', 5);
    program.settle();
    const double before = processCpuSeconds();
    QTest::qWait(1000);
    QVERIFY2(processCpuSeconds() - before < 0.1, "the simulated unit spins while idle");
    program.link.setPortOpen(false); // closed: the unit must not spin on the hang-up either
    QTest::qWait(100);
    const double closed = processCpuSeconds();
    QTest::qWait(1000);
    QVERIFY2(processCpuSeconds() - closed < 0.1, "the simulated unit spins with the port closed");
}

// The unit's link is made only where nothing stands or a stale link to a terminal stands (never
// over a running unit's), and it is removed only while it is still the unit's own.
void TestSimulatedUnit::linkReplacesOnlyItsOwnKind_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a stale link to a terminal") << "link:/dev/pts/4095" << true;
    QTest::newRow("a running unit's link") << "unit" << false;
    QTest::newRow("the user's file") << "file" << false;
    QTest::newRow("a link to the user's file") << "link:elsewhere" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void TestSimulatedUnit::linkReplacesOnlyItsOwnKind()
{
    QFETCH(QString, standing);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QFile mine(elsewhere);
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("keep me");
    mine.close();
    if (standing == QLatin1String("file"))
        QVERIFY(QFile::copy(elsewhere, path));
    else if (standing == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("unit")));
    SimulatedUnit running; // another unit, whose link stands at the path
    if (standing == QLatin1String("unit"))
        QVERIFY(running.start(path));
    else if (standing.startsWith(QLatin1String("link:")))
        QVERIFY(QFile::link(
            standing.mid(5) == QLatin1String("elsewhere") ? elsewhere : standing.mid(5), path));
    const QFileInfo before(path);
    {
        SimulatedUnit unit;
        QCOMPARE(unit.start(path), replaced);
        if (replaced) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), unit.devicePath());
        } else {
            QVERIFY(unit.errorString().contains(QStringLiteral("not replacing")));
            QCOMPARE(QFileInfo(path).isSymLink(), before.isSymLink());
            QCOMPARE(QFileInfo(path).isDir(), before.isDir());
        }
    }
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !replaced);
    if (standing == QLatin1String("unit"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), running.devicePath()); // still its link
    QFile kept(elsewhere);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QCOMPARE(left.size(), replaced ? 1 : 2); // "elsewhere", and what stood at "unit"

    // A file put where the link was, while the unit ran, is not the unit's to remove.
    if (replaced) {
        {
            SimulatedUnit unit;
            QVERIFY(unit.start(path));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(elsewhere, path));
        }
        QVERIFY(QFileInfo(path).isFile());
    }
}

// cid-unit-sim leaves no link behind, whichever of the usual signals ends it.
void TestSimulatedUnit::toolCleansUpOnEverySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
    QTest::newRow("SIGPROF") << int(SIGPROF);
    QTest::newRow("SIGXCPU") << int(SIGXCPU);
    QTest::newRow("SIGPWR") << int(SIGPWR);
    QTest::newRow("SIGRTMIN") << int(SIGRTMIN);
    // Faults: the link goes all the same, then the signal ends the tool.
    QTest::newRow("SIGSEGV") << int(SIGSEGV);
    QTest::newRow("SIGABRT") << int(SIGABRT);
}

void TestSimulatedUnit::toolCleansUpOnEverySignal()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QProcess tool;
    tool.start(QStringLiteral(CID_UNIT_SIM_BIN), {QStringLiteral("--link"), link});
    QVERIFY(tool.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 30000);
    QCOMPARE(::kill(pid_t(tool.processId()), signal), 0);
    QVERIFY(tool.waitForFinished(10000));
    const bool fault = signal == SIGSEGV || signal == SIGABRT;
    if (fault) {
        QVERIFY(tool.exitStatus() == QProcess::CrashExit || tool.exitCode() != 0);
    } else {
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 128 + signal);
    }
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

// cid-unit-sim's log: after a command, the settings the unit holds now (the command's own, not
// those it held before) and what it answers.
void TestSimulatedUnit::toolLogsWhatTheUnitNowHolds_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<char>("command");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("answer");
    QTest::newRow("protocol 2") << "lines=2" << '2' << "protocol 2, baud code 26"
                                << "|L1 PR=2..L2 PR=2..|";
    QTest::newRow("9600") << "lines=1" << 'G' << "protocol 1, baud code 23"
                          << "|L1 BR=23..|";
    QTest::newRow("no answer") << "protocol-only" << 'E' << "protocol 1, baud code 21"
                               << "nothing";
}

void TestSimulatedUnit::toolLogsWhatTheUnitNowHolds()
{
    QFETCH(QString, scenario);
    QFETCH(char, command);
    QFETCH(QString, holds);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QProcess tool;
    tool.start(QStringLiteral(CID_UNIT_SIM_BIN),
               {QStringLiteral("--link"), link, QStringLiteral("--scenario"), scenario});
    QVERIFY(tool.waitForStarted());
    QTRY_VERIFY(QFileInfo(link).isSymLink());
    Program program(link);
    QVERIFY(program.link.setPortOpen(true));
    program.send(command, 5);
    // The rest of the log's line that holds `start`, from there on.
    QString log;
    const auto line = [&log](const QString &start) {
        const qsizetype at = log.indexOf(start);
        const qsizetype end = at < 0 ? -1 : log.indexOf(QLatin1Char('\n'), at);
        return end < 0 ? QString() : log.mid(at, end - at);
    };
    const QString c{QLatin1Char(command)};
    const QString burst = QStringLiteral("command '%1' x5: ").arg(c);
    const QString reply = QStringLiteral("answer to '%1': ").arg(c);
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += QString::fromUtf8(tool.readAllStandardOutput()), !line(reply).isEmpty()), 20000);
    QCOMPARE(line(burst), burst + QStringLiteral("the unit now holds ") + holds);
    QVERIFY2(line(reply).endsWith(answer), qPrintable(line(reply)));
    tool.terminate();
    QVERIFY(tool.waitForFinished(10000));
}

// cid-unit-sim takes nothing it would not use: arguments it has no place for, an option given
// twice (which of two links?), an unknown option or scenario word all end it at once, with one
// line naming what is wrong (outside text as the program shows it), the status of wrong
// arguments, and no link made.
void TestSimulatedUnit::toolRefusesWhatItWouldIgnore_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@": the test's folder
    QTest::addColumn<QString>("named");
    QTest::newRow("an argument of no option")
        << QStringList{"--link", "@/unit", "extra"} << "\"extra\"";
    QTest::newRow("--link twice") << QStringList{"--link", "@/unit", "--link", "@/other"}
                                  << "--link";
    QTest::newRow("--scenario twice")
        << QStringList{"--link", "@/unit", "--scenario", "all", "--scenario", "silent"}
        << "--scenario";
    QTest::newRow("unknown option") << QStringList{"--link", "@/unit", "--fast"} << "fast";
    QTest::newRow("unknown option holding control characters")
        << QStringList{"--link", "@/unit", QString::fromUtf8("--x\x1b[2J\u202e\u2028")}
        << "x\\x1b[2J\\u202e\\u2028";
    QTest::newRow("unknown scenario word")
        << QStringList{"--link", "@/unit", "--scenario", "quick"} << "quick";
}

void TestSimulatedUnit::toolRefusesWhatItWouldIgnore()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QTemporaryDir dir;
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), dir.path());
    QProcess tool;
    tool.start(QStringLiteral(CID_UNIT_SIM_BIN), arguments);
    const bool ended = tool.waitForFinished(20000);
    if (!ended) {
        tool.kill();
        tool.waitForFinished();
    }
    QVERIFY2(ended, "it runs");
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 64);
    const QByteArray err = tool.readAllStandardError();
    QVERIFY2(err.startsWith("cid-unit-sim: ") && err.count('\n') == 1 && err.endsWith('\n'),
             err.constData());
    QVERIFY2(QString::fromUtf8(err).contains(named), err.constData());
    for (const char c : err)
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\n', err.constData());
    QVERIFY(!QString::fromUtf8(err).contains(QChar(0x202e)));
    QVERIFY(tool.readAllStandardOutput().isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

QTEST_GUILESS_MAIN(TestSimulatedUnit)
#include "tst_SimulatedUnit.moc"
