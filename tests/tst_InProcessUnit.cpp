// The simulated unit on an in-process line, as --simulate runs it where there are no
// pseudo-terminals: the program's real serial link on one end, the unit's behaviour on the
// other.
#include "serial/SerialLink.h"
#include "serial/UnitLine.h"
#include "sim/Scenario.h"
#include "sim/inprocess/InProcessUnit.h"
#include "tests/ProgramSide.h"

#include <QSignalSpy>
#include <QTest>

using namespace cid;
using cid::sim::InProcessUnit;
using cid::sim::Scenario;

namespace {

// The program's side, opened as the port dialog opens it but with threshold 1, so every piece
// that arrives is seen.
struct Program : ProgramSide {
    // The link is handed a pointer to the unit's port, so the unit has to outlive this object.
    // Each test declares the unit first and the Program after it, and locals are destroyed in
    // reverse order.
    explicit Program(InProcessUnit &unit)
    {
        // The unit's own name serves as the pattern, so the port number has no part in choosing
        // the device; ports 1, 12 and 255 all reach this unit.
        link.setPortPattern(InProcessUnit::portName());
        link.setInProcessPort(&unit.port());
    }
    // The threshold is set after opening because openUnitLine leaves it equal to the port number:
    // port 12 would give 12. If opening fails, the threshold is left alone and the result is
    // false.
    bool open(int port = 1) { return openUnitLine(link, port) && link.setRThreshold(1); }
};

} // namespace

// Each test, and each row of a _data slot, builds its own unit and Program, so nothing carries
// over from one to the next.
class TestInProcessUnit : public QObject {
    Q_OBJECT
private slots:
    void answersAsTheScenarioSays_data();
    void answersAsTheScenarioSays();
    void answersWhileTheCodesStillCome_data();
    void answersWhileTheCodesStillCome();
    void everyPortNumberOpensTheUnit_data();
    void everyPortNumberOpensTheUnit();
    void bytesCrossThroughTheEventLoop();
    void closingThePortIsUnplugging();
    void unpluggedAfterBytesThenBack();
    void unpluggedAfterTime();
    void unpluggedWhileOpen();
    void floodsUntilThePortCloses();
};

void TestInProcessUnit::answersAsTheScenarioSays_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<char>("command");
    QTest::addColumn<QString>("reply");
    // The fewest separate arrivals the reply may come in. Rows marked "in pieces" ask for 3 or 4,
    // so a reply delivered whole fails there even when its text is right.
    QTest::addColumn<int>("minPieces");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("protocol 3, every line") << "" << '3' << records("PR", 3, all) << 1;
    QTest::newRow("115200 reports 27") << "" << 'K' << records("BR", 27, all) << 1;
    // No reply is expected, hence zero pieces, yet the test still demands that the unit took in
    // the whole burst.
    QTest::newRow("silent") << "silent" << '1' << QString() << 0;
    QTest::newRow("line 2 disagrees")
        << "lines=2,mismatch=2" << 'E' << records("BR", 21, {1}) + records("BR", 22, {2}) << 1;
    QTest::newRow("chunked, in pieces")
        << "lines=3,chunked" << '4' << records("PR", 4, {1, 2, 3}) << 4;
    QTest::newRow("at once") << "at-once" << '5' << records("PR", 5, all) << 1;
    QTest::newRow("interleaved") << "interleaved,lines=3" << 'D' << records("BR", 20, {1, 2, 3})
                                 << 1;
    QTest::newRow("at once, one byte, in pieces")
        << "at-once,one-byte,lines=1" << '8' << records("PR", 8, {1}) << 3;
    QTest::newRow("interleaved, one byte, in pieces")
        << "interleaved,one-byte,lines=2" << 'J' << records("BR", 26, {1, 2}) << 3;
}

void TestInProcessUnit::answersAsTheScenarioSays()
{
    QFETCH(QString, scenario);
    QFETCH(char, command);
    QFETCH(QString, reply);
    QFETCH(int, minPieces);
    // The parse result is dereferenced at once, so a row may hold only scenario text that
    // Scenario::parse accepts; the empty text is accepted too.
    InProcessUnit unit(*Scenario::parse(scenario));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    QVERIFY(unit.isPortOpen());

    program.send(command);
    program.settle(reply.size());
    QCOMPARE(program.received, reply);
    QVERIFY2(program.pieces >= minPieces, qPrintable(QString::number(program.pieces)));
    // One send is 200 copies of the command, and the unit must count them as a single burst, not
    // as 200 commands.
    QCOMPARE(unit.bursts().size(), 1);
    QCOMPARE(unit.bursts()[0].command, command);
    QCOMPARE(unit.bursts()[0].count, 200);
    QCOMPARE(unit.received(), QByteArray(200, command));
    // Commands from 'D' up choose a rate and those below it a protocol, so the command decides
    // which getter is compared. Both sides subtract 48, the code of '0': 'K' is 75 - 48 = 27 and
    // '3' is 51 - 48 = 3.
    QCOMPARE(command >= 'D' ? unit.baudCode() : unit.protocol(),
             command >= 'D' ? command - 48 : command - '0');
}

void TestInProcessUnit::answersWhileTheCodesStillCome_data()
{
    // The rows come from a shared helper, which has to supply the columns scenario, lines and
    // writes that the test fetches.
    addAnswerTimingRows();
}

void TestInProcessUnit::answersWhileTheCodesStillCome()
{
    QFETCH(QString, scenario);
    QFETCH(int, lines);
    QFETCH(int, writes);
    InProcessUnit unit(*Scenario::parse(scenario));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    // Built before the command goes out, so that it is in place for everything the unit does in
    // answer.
    const UnitEvents events(unit);

    program.send('2');
    program.settle(records("PR", 2, linesUpTo(lines)).size());
    verifyAnswerTiming(program.received, lines, events, writes);
}

void TestInProcessUnit::everyPortNumberOpensTheUnit_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("port 1") << 1;
    QTest::newRow("port 12") << 12;
    QTest::newRow("port 255") << 255;
}

void TestInProcessUnit::everyPortNumberOpensTheUnit()
{
    QFETCH(int, port);
    InProcessUnit unit;
    QVERIFY(unit.start());
    Program program(unit);
    QSignalSpy opened(&program.link, &SerialLink::portOpened);
    // Calls openUnitLine directly, since Program::open would overwrite the threshold with 1 and
    // the check that it equals the port number would fail.
    QVERIFY(openUnitLine(program.link, port));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), InProcessUnit::portName());
    // As the unit's line needs it, whatever the port number.
    QCOMPARE(unit.port().lineSettings(), QStringLiteral("57600,N,8,1"));
    QCOMPARE(unit.port().handshaking(), 0);
    QCOMPARE(program.link.RThreshold(), port);
    QVERIFY(unit.isPortOpen());
    QVERIFY(!openUnitLine(program.link, 0)); // port 0 still names nothing
}

void TestInProcessUnit::bytesCrossThroughTheEventLoop()
{
    // Even with no delay asked for, the bytes may not cross before the event loop runs.
    InProcessUnit unit(*Scenario::parse(QStringLiteral("delay-ms=0")));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    // A single code, not the 200 that send writes: one is enough to make all eight lines answer.
    QVERIFY(program.link.Output(QStringLiteral("1")));
    QVERIFY(unit.received().isEmpty()); // not inside the write, as on a cable
    QTRY_COMPARE_WITH_TIMEOUT(unit.received(), QByteArray("1"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(program.received, records("PR", 1, {1, 2, 3, 4, 5, 6, 7, 8}), 30000);
}

void TestInProcessUnit::closingThePortIsUnplugging()
{
    InProcessUnit unit(*Scenario::parse(QStringLiteral("garble,lines=2,delay-ms=150")));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());

    program.send('G'); // 9600: from now on the unit talks too slowly to be read
    // Garbling changes the characters but not their number, so the length of the readable answer
    // still tells how much to wait for. The code for 'G' is 71 - 48 = 23.
    program.settle(records("BR", 23, {1, 2}).size());
    QCOMPARE(program.received.size(), records("BR", 23, {1, 2}).size());
    QVERIFY(!program.received.contains(QStringLiteral("BR=")));

    // A reply on its way when the program lets go is lost.
    program.send('3');
    QSignalSpy closed(&unit, &InProcessUnit::portClosed);
    // The second burst, after the one of 'G', shows that the unit has taken the command. The port
    // must be closed before the reply, held back by delay-ms=150, goes out.
    QTRY_COMPARE_WITH_TIMEOUT(unit.bursts().size(), 2, 30000);
    program.link.setPortOpen(false);
    QCOMPARE(closed.count(), 1);
    // Created only after the port is closed, so it counts just what is sent too late. The wait of
    // 300 ms is twice the reply delay.
    QSignalSpy sent(&unit, &InProcessUnit::bytesSent);
    QTest::qWait(300);
    QCOMPARE(sent.count(), 0);

    // Opened again: plugged in anew, at the line's own rate.
    QVERIFY(program.open());
    // Drops the garbled text, as the comparison below takes in everything received.
    program.received.clear();
    program.send('1');
    program.settle(records("PR", 1, {1, 2}).size());
    QCOMPARE(program.received, records("PR", 1, {1, 2}));
}

void TestInProcessUnit::unpluggedAfterBytesThenBack()
{
    InProcessUnit unit(*Scenario::parse(QStringLiteral("unplug-after-bytes=100,replug-ms=300")));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    QSignalSpy lost(&program.link, &SerialLink::linkLost);
    // Watches from before the unplugging, so the return 300 ms later cannot be missed.
    QSignalSpy back(&unit, &InProcessUnit::pluggedIn);

    program.send('2');
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QCOMPARE(lost.at(0).at(0).value<SerialError>().reason,
             QStringLiteral("The unit is unplugged."));
    QCOMPARE(program.link.CommEvent(), SerialLink::ComEvLinkLost);
    // The checks from here to the wait for pluggedIn need the unit to be still away. Running the
    // event loop between them could let the replug come first.
    QVERIFY(!unit.isPluggedIn());
    QVERIFY(!program.link.PortOpen());
    QVERIFY(!program.open()); // nothing there while unplugged
    QCOMPARE(program.link.lastError().reason, QStringLiteral("The unit is unplugged."));

    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 30000);
    QVERIFY2(program.open(), qPrintable(program.link.lastError().detail()));
    program.received.clear();
    program.send('2'); // unplugged once only: now it answers
    program.settle(records("PR", 2, linesUpTo(8)).size());
    QCOMPARE(program.received, records("PR", 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    // The second command and its full answer caused no further loss, although the scenario's limit
    // is still 100 bytes.
    QCOMPARE(lost.count(), 1);
}

void TestInProcessUnit::unpluggedAfterTime()
{
    InProcessUnit unit(*Scenario::parse(QStringLiteral("unplug-after-ms=200,replug-ms=-1")));
    QVERIFY(unit.start());
    Program program(unit);
    QSignalSpy lost(&program.link, &SerialLink::linkLost);
    // Longer than the 200 ms of the scenario: a clock running since start() would have unplugged
    // the unit by now, and the open below would fail.
    QTest::qWait(300); // the clock starts when the port is first opened, not before
    QVERIFY(program.open());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    // Leaves time for a mistaken replug to show itself.
    QTest::qWait(200);
    QVERIFY(!unit.isPluggedIn()); // never plugged in again
    QVERIFY(!program.open());
}

void TestInProcessUnit::unpluggedWhileOpen()
{
    InProcessUnit unit;
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    QSignalSpy lost(&program.link, &SerialLink::linkLost);
    QSignalSpy closed(&program.link, &SerialLink::portClosed);
    unit.unplug();
    QVERIFY(!program.link.Output(QStringLiteral("1"))); // the cable is gone
    QCOMPARE(lost.count(), 0);                          // noticed through the event loop
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    // Losing the link also closes the port, and portClosed is emitted once for it, without the
    // program calling setPortOpen(false).
    QCOMPARE(closed.count(), 1);
    QVERIFY(!program.link.PortOpen());
    QTest::qWait(50);
    QCOMPARE(lost.count(), 1); // told once
}

void TestInProcessUnit::floodsUntilThePortCloses()
{
    InProcessUnit unit(*Scenario::parse(QStringLiteral("flood")));
    QVERIFY(unit.start());
    Program program(unit);
    QVERIFY(program.open());
    // A flood that began on opening the port would show up within this wait.
    QTest::qWait(200);
    QVERIFY(program.received.isEmpty()); // quiet until the first command
    program.send('1');
    // More than the answer of eight lines could ever be, and still coming.
    QTRY_VERIFY_WITH_TIMEOUT(program.received.size() > 1500, 30000);
    program.link.setPortOpen(false);
    // Starts counting after the close, so the bytes of the flood before it do not matter and a
    // single later one fails the test.
    QSignalSpy sent(&unit, &InProcessUnit::bytesSent);
    QTest::qWait(100);
    QCOMPARE(sent.count(), 0);
}

// Runs the tests under a QCoreApplication: signals, timers and waits get their event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestInProcessUnit)
#include "tst_InProcessUnit.moc"
