// Runs through the real main window that do not go their whole way, against the simulated unit
// on a pseudo-terminal: the unit gone during a run or the retry's wait, the port missing at a
// retry, a stored result out of its range, and Exit or a close request during the waits.
#include "tests/ProcessCpu.h"
#include "tests/Station.h"

#include <QTest>
#include <QTimer>

class TestRunsCutShort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }

    void unpluggedDuringARun_data();
    void unpluggedDuringARun();
    void unpluggedDuringRetryWait();
    void portMissingAtRetry();
    void resultOutOfRangeIsTrapped_data();
    void resultOutOfRangeIsTrapped();
    void exitDuringWaitsEndsThere();
};

// The unit goes away at some point of a run: the port message, then the retry panel, from
// which the operator can go on once the unit is back.
void TestRunsCutShort::unpluggedDuringARun_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("commandsSent"); // what reached the unit before it went
    QTest::newRow("before the protocol codes") << "replug-ms=-1"
                                               << "";
    QTest::newRow("during the protocol wait") << "unplug-after-bytes=200,replug-ms=200"
                                              << "";
    QTest::newRow("during the baud wait") << "unplug-after-bytes=400,replug-ms=200"
                                          << "1";
}

void TestRunsCutShort::unpluggedDuringARun()
{
    QFETCH(QString, scenario);
    QFETCH(QString, commandsSent);
    Station s(scenario);
    if (scenario == QStringLiteral("replug-ms=-1"))
        s.unit.unplug();
    s.start();
    QCOMPARE(s.messages, QStringList{texts::portRetryFailure()});
    QVERIFY(s.onRetryPanel());
    QVERIFY(!s.portOpen());
    QCOMPARE(int(s.state().AttemptCount), 0); // the failed run does not count
    QVERIFY(!s.list().contains(texts::entryEnd()));
    QCOMPARE(s.commands(), commandsSent);
    const double cpu = processCpuSeconds();
    QTest::qWait(300);
    QVERIFY2(processCpuSeconds() - cpu < 0.1, "spinning after the unit went away");

    if (!s.unit.isPluggedIn())
        QVERIFY(s.unit.plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(s.unit.isPluggedIn(), 30000);
    s.retry();
    QVERIFY(s.onSuccessPanel());
    QCOMPARE(s.messages.size(), 1);
}

void TestRunsCutShort::unpluggedDuringRetryWait()
{
    Station s(QStringLiteral("silent"), RunTimings{400, 400, 600});
    s.start();
    QVERIFY(s.onRetryPanel());
    QTimer::singleShot(200, &s.unit, [&s] { s.unit.unplug(); });
    s.retry();
    QCOMPARE(s.messages, QStringList{texts::portRetryFailure()});
    QVERIFY(s.onRetryPanel());
    QVERIFY(s.ui().Label14->isHidden());
    QCOMPARE(s.commands(), QStringLiteral("1J")); // no run started
    QTRY_VERIFY_WITH_TIMEOUT(s.unit.isPluggedIn(), 30000);
    s.retry();
    QCOMPARE(s.commands(), QStringLiteral("1J1J"));
}

void TestRunsCutShort::portMissingAtRetry()
{
    Station s(QStringLiteral("silent,replug-ms=-1"));
    s.start();
    s.unit.unplug();
    const QString status = s.ui().Label9->text();
    for (int press = 1; press <= 2; ++press) {
        s.retry();
        QCOMPARE(s.messages.size(), press); // one message a press
        QVERIFY(s.onRetryPanel());
        QVERIFY(s.ui().Label14->isVisible()); // the notice stays with the message
        QCOMPARE(s.ui().Label9->text(), status);
        QCOMPARE(s.ui().Command4->text(), texts::command4Start());
        QVERIFY(!s.portOpen());
    }
    QCOMPARE(int(s.state().AttemptCount), 1);
    QVERIFY(s.unit.plugIn());
    s.retry();
    QVERIFY(s.ui().Label14->isHidden()); // and goes once the port opens
    QCOMPARE(s.commands(), QStringLiteral("1J1J"));
    QCOMPARE(s.ui().Command4->text(), texts::command4Reset()); // that was the second run
}

void TestRunsCutShort::resultOutOfRangeIsTrapped_data()
{
    QTest::addColumn<bool>("fromRetry");
    QTest::newRow("Start") << false;
    QTest::newRow("retry button") << true;
}

// A stored result that leaves its range ends the run as a lost link does, inside the click's
// handler: the port message, the port closed, the retry panel. An exception that escaped the
// handler would reach Qt's event dispatch and fail the click.
void TestRunsCutShort::resultOutOfRangeIsTrapped()
{
    QFETCH(bool, fromRetry);
    Station s(QStringLiteral("silent"), RunTimings{300, 300, 100});
    if (fromRetry) {
        s.start();
        QVERIFY(s.onRetryPanel());
        QVERIFY(s.messages.isEmpty());
    }
    s.state().AttemptCount = 255; // the run's first step counts one more attempt
    if (fromRetry)
        s.retry();
    else
        s.start();
    QCOMPARE(s.messages, QStringList{texts::portRetryFailure()});
    QVERIFY(s.onRetryPanel());
    QVERIFY(s.ui().Label14->isHidden());
    QVERIFY(!s.portOpen());
    QCOMPARE(int(s.state().AttemptCount), 255);
    QCOMPARE(s.commands(), fromRetry ? QStringLiteral("1J") : QString()); // none by that run
}

void TestRunsCutShort::exitDuringWaitsEndsThere()
{
    {
        // The retry panel's Exit during the retry's wait: the port just opened is closed.
        Station s(QStringLiteral("silent"), RunTimings{300, 300, 500});
        s.start();
        QTimer::singleShot(200, &s.form, [&s] { s.ui().Command7->click(); });
        s.retry();
        QCOMPARE(s.exits, 1);
        QVERIFY(!s.portOpen());
        QTest::qWait(300);
        QCOMPARE(s.commands(), QStringLiteral("1J")); // no run after it
    }
    {
        // The window closed by the system during the protocol wait: Exit is disabled then, and
        // the close request does what it does, nothing; the run goes on to its end, and a close
        // request on its panel leaves.
        Station s{QString()};
        bool refused = false;
        QTimer::singleShot(150, &s.form, [&s, &refused] { refused = !s.form.close(); });
        s.start();
        QVERIFY(refused);
        QCOMPARE(s.exits, 0);
        QCOMPARE(s.commands(), QStringLiteral("1J"));
        QVERIFY(s.list().endsWith(texts::entryEnd()));
        QVERIFY(s.onSuccessPanel());
        QVERIFY(!s.form.close());
        QCOMPARE(s.exits, 1);
    }
}

QTEST_MAIN(TestRunsCutShort)
#include "tst_RunsCutShort.moc"
