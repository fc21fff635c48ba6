// Whole runs of the main window's logic, without widgets or devices: the controller on an
// in-process line to the simulated unit. The line carries the codes to the unit through the
// event loop's posted events, which a wait handles before its timer can end it, and the unit
// answers a command as soon as it has its first code: the replies are in the line before any
// wait can end, so the outcome never depends on how fast the machine is. The waits can then be
// short, and the tables take a second or two.
#include "config/CommandCodes.h"
#include "config/ConfigController.h"
#include "config/Texts.h"
#include "serial/UnitLine.h"
#include "sim/inprocess/InProcessUnit.h"
#include "tests/FakeForm1View.h"

#include <QTest>

#include <memory>

using namespace cid;
using cid::sim::InProcessUnit;
using cid::sim::Scenario;

namespace {

const RunTimings Quick{30, 30, 1};

QStringList items(bool baudRate, const QList<int> &lines, bool applied = true)
{
    QStringList out;
    for (const int line : lines)
        out << texts::reportItem(baudRate, line, applied);
    return out;
}

QStringList listed(const QStringList &protocol, const QStringList &baud)
{
    using namespace texts;
    return QStringList{entryPleaseWait(), entrySettingProtocol()} + protocol +
           QStringList{entrySettingBaudRate()} + baud + QStringList{entryEnd()};
}

// The command characters a unit received, one per burst of 200 ("5G"); a burst of another
// length shows as its count and character ("37x5").
QString commandsIn(const QByteArray &received)
{
    QString out;
    for (qsizetype i = 0; i < received.size();) {
        qsizetype end = i;
        while (end < received.size() && received[end] == received[i])
            ++end;
        if (end - i != 200)
            out += QString::number(end - i) + QLatin1Char('x');
        out += QLatin1Char(received[i]);
        i = end;
    }
    return out;
}

// The protocol digit and baud letter that the lists' selections send ("1J").
QString selectionOf(const FakeForm1View &view)
{
    const auto digit = view.prot < 0 ? QLatin1Char('-') : QLatin1Char(protCommandFor(view.prot));
    const auto letter = view.baud < 0 ? QLatin1Char('-') : QLatin1Char(baudCommandFor(view.baud));
    return QString(digit) + letter;
}

// The main window's logic with its port open on an in-process unit, as the port dialog leaves
// it. Before each retry another unit may be plugged in its place: the operator's unit as it
// behaves on that run.
struct Bench {
    FakeForm1View view;
    ConfigController controller{view};
    std::unique_ptr<InProcessUnit> unit;

    Bench()
    {
        controller.setTimings(Quick);
        controller.setExitHandler([] {});
        controller.Load();
    }

    // The unit as it answers this run: every command at its first code.
    bool plugIn(const QString &scenario)
    {
        const auto parsed = Scenario::parse(scenario + QStringLiteral(",at-once"));
        if (!parsed)
            return false;
        controller.MSComm1().setInProcessPort(nullptr);
        unit = std::make_unique<InProcessUnit>(*parsed);
        if (!unit->start())
            return false;
        controller.MSComm1().setInProcessPort(&unit->port());
        return true;
    }

    bool openAsTheDialogDoes() { return openUnitLine(controller.MSComm1(), 1); }

    // What one run left: the commands the unit received, the panel, the retry button's
    // caption, what the lists now send, and whether a message was shown.
    QString summary(qsizetype messagesBefore) const
    {
        const QString button = view.command4 == texts::command4Start() ? QStringLiteral("start")
                               : view.command4 == texts::command4Reset()
                                   ? QStringLiteral("reset")
                                   : QStringLiteral("?") + view.command4;
        QString out = QStringLiteral("sent=%1 panel=%2 button=%3 lists=%4")
                          .arg(commandsIn(unit->received()), outcomeName(controller.outcome()),
                               button, selectionOf(view));
        if (view.messages.size() > messagesBefore)
            out += QStringLiteral(" message");
        return out;
    }
};

} // namespace

class TestControllerRuns : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void runsInARow_data();
    void runsInARow();
    void everyBaudRateIsConfirmed_data();
    void everyBaudRateIsConfirmed();
};

// One run from Start: the panel it ends on, and the list it leaves.
void TestControllerRuns::outcomes_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("list");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("every line confirms")
        << ""
        << "success" << listed(items(false, all), items(true, all));
    QTest::newRow("no answer") << "silent"
                               << "retry" << listed({}, {});
    QTest::newRow("protocol confirmed, no baud answer")
        << "lines=2,protocol-only"
        << "retry" << listed(items(false, {1, 2}), {});
    // Nothing confirmed at all: the counts agree at zero, but that is no success.
    QTest::newRow("protocol refused, no baud answer")
        << "lines=1,mismatch=1,protocol-only"
        << "retry" << listed(items(false, {1}, false), {});
    QTest::newRow("one line refuses both") << "lines=2,mismatch=2"
                                           << "retry"
                                           << listed(items(false, {1}) + items(false, {2}, false),
                                                     items(true, {1}) + items(true, {2}, false));
    // Line 1 confirms both codes, line 2 refuses the protocol and is silent on the baud rate:
    // the counts agree and the baud-rate report is clean, but a refusal is never a success.
    QTest::newRow("one line refuses only the protocol")
        << "lines=2,protocol-refused=2"
        << "retry" << listed(items(false, {1}) + items(false, {2}, false), items(true, {1}));
}

void TestControllerRuns::outcomes()
{
    QFETCH(QString, scenario);
    QFETCH(QString, outcome);
    QFETCH(QStringList, list);
    Bench bench;
    QVERIFY(bench.plugIn(scenario));
    QVERIFY(bench.openAsTheDialogDoes());
    bench.controller.Command1Click();
    QCOMPARE(outcomeName(bench.controller.outcome()), outcome);
    QCOMPARE(bench.view.list, list);
    QCOMPARE(bench.view.successPanel, outcome == QLatin1String("success"));
    QCOMPARE(bench.view.retryPanel, outcome != QLatin1String("success"));
    QVERIFY(!bench.controller.MSComm1().PortOpen());
    QVERIFY(bench.view.messages.isEmpty());
}

// Runs in a row, the first from Start and each next one from the retry button, with the unit
// behaving on each run as the row says. After each run: what the unit received, the panel, the
// retry button's caption and what the lists would send next. The operator chose protocol 5
// and 9600 ("5G"); a reset request selects protocol 1 and 57600 ("1J") for the next run, and
// the run after it, when no line answers, reports the reset as done; the retry button then
// brings the operator's choice back before the port opens.
void TestControllerRuns::runsInARow_data()
{
    QTest::addColumn<QStringList>("scenarios");
    QTest::addColumn<QStringList>("expected");
    const QString silent = QStringLiteral("silent");
    const QString confirms = QStringLiteral("lines=2");
    const QString refuses = QStringLiteral("lines=2,mismatch=2");
    QTest::newRow("nobody ever answers")
        << QStringList(7, silent)
        << QStringList{"sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=reset-done button=start lists=1J",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=retry button=reset lists=1J",
                       "sent=1J panel=reset-required button=reset lists=1J",
                       "sent=1J panel=retry button=reset lists=1J"};
    QTest::newRow("success at once")
        << QStringList{confirms} << QStringList{"sent=5G panel=success button=start lists=5G"};
    // The second run requests the reset even when it succeeds; the panel just never shows it.
    QTest::newRow("success on the second run")
        << QStringList{silent, confirms}
        << QStringList{"sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=success button=reset lists=1J"};
    QTest::newRow("success once the reset is done")
        << QStringList{silent, silent, silent, confirms}
        << QStringList{"sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=reset-done button=start lists=1J",
                       "sent=5G panel=success button=reset lists=1J"};
    // Lines that answer after a reset request mean the reset was not done: the button keeps
    // asking for it, and the next run sends the defaults again.
    QTest::newRow("answers after the reset request")
        << QStringList{silent, silent, refuses, silent, silent}
        << QStringList{"sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=retry button=reset lists=1J",
                       "sent=1J panel=reset-required button=reset lists=1J",
                       "sent=1J panel=retry button=reset lists=1J"};
    // A run that loses the unit before it has heard both answers is no attempt: the panel
    // keeps its appearance, and the reset request still comes on the second whole run.
    QTest::newRow("a lost run is not counted")
        << QStringList{"unplug-after-bytes=200,replug-ms=-1", silent, silent, silent}
        << QStringList{"sent=5 panel=retry button=start lists=5G message",
                       "sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=reset-done button=start lists=1J"};
    QTest::newRow("lost in the baud-rate wait after the reset request")
        << QStringList{silent, silent, "unplug-after-bytes=400,replug-ms=-1", silent}
        << QStringList{"sent=5G panel=retry button=start lists=5G",
                       "sent=5G panel=reset-required button=reset lists=1J",
                       "sent=1J panel=reset-required button=reset lists=1J message",
                       "sent=1J panel=reset-done button=start lists=1J"};
}

void TestControllerRuns::runsInARow()
{
    QFETCH(QStringList, scenarios);
    QFETCH(QStringList, expected);
    Bench bench;
    bench.controller.selectProtocol(4); // protocol 5
    bench.controller.selectBaudRate(3); // 9600
    QStringList runs;
    for (qsizetype run = 0; run < scenarios.size(); ++run) {
        QVERIFY2(bench.plugIn(scenarios[run]), qPrintable(scenarios[run]));
        const qsizetype messages = bench.view.messages.size();
        if (run == 0) {
            QVERIFY(bench.openAsTheDialogDoes());
            bench.controller.Command1Click();
        } else {
            QVERIFY(bench.view.retryPanel);
            bench.controller.RetryAfterReset();
        }
        runs << bench.summary(messages);
        QVERIFY(!bench.controller.MSComm1().PortOpen());
    }
    QCOMPARE(runs, expected);
}

// Every rate of the program's baud list against the simulated unit, which keeps its own list of
// the codes it takes, as the real unit does: the unit takes the rate's code and every line
// confirms it. A rate the program has and the simulated unit does not know ends on the retry
// panel.
void TestControllerRuns::everyBaudRateIsConfirmed_data()
{
    QTest::addColumn<int>("index");
    const QStringList rates = baudRateTexts();
    for (int i = 0; i < rates.size(); ++i)
        QTest::newRow(qPrintable(rates[i])) << i;
}

void TestControllerRuns::everyBaudRateIsConfirmed()
{
    QFETCH(int, index);
    Bench bench;
    bench.controller.selectBaudRate(index);
    QVERIFY(bench.plugIn(QString()));
    QVERIFY(bench.openAsTheDialogDoes());
    bench.controller.Command1Click();
    QCOMPARE(commandsIn(bench.unit->received()),
             QStringLiteral("1") + QLatin1Char(baudCommandFor(index)));
    QCOMPARE(outcomeName(bench.controller.outcome()), QStringLiteral("success"));
    QCOMPARE(int(bench.controller.state().BaudOkCount), 8);
    QCOMPARE(bench.unit->baudCode(), baudCodeFor(index));
}

QTEST_GUILESS_MAIN(TestControllerRuns)
#include "tst_ControllerRuns.moc"
