// Whole runs through the real main window with the program's own waits (RunTimings), against
// the simulated unit on a pseudo-terminal: every line confirming, and a unit that floods the
// line for the whole run. Each run lasts the two waits, so these are the window tests that take
// real seconds; the others choose short waits of their own (Station's Fast).
#include "tests/Station.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestRealWaits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }
    void everyLineConfirmsWithRealWaits();
    void floodedLineKeepsTheWindowResponsive();
};

void TestRealWaits::everyLineConfirmsWithRealWaits()
{
    const RunTimings waits; // the program's own
    Station s{QString(), waits};
    s.ui().CProt->setCurrentIndex(2);
    s.ui().C_Baud->setCurrentIndex(7);
    QElapsedTimer clock;
    clock.start();
    s.start();
    QVERIFY(clock.elapsed() >= waits.protocolWaitMs + waits.baudWaitMs);
    QVERIFY(s.onSuccessPanel());
    QVERIFY(s.ui().Frame1->isHidden());
    QVERIFY(!s.portOpen());
    QCOMPARE(s.commands(), QStringLiteral("3K"));
    QCOMPARE(s.list(), fixedEntriesAround(items(false, AllLines), items(true, AllLines)));
    QCOMPARE(int(s.state().ProtOkCount), 8);
    QCOMPARE(int(s.state().BaudOkCount), 8);
    QVERIFY(!s.ui().Command1->isEnabled() && !s.ui().Command5->isEnabled());
    QVERIFY(!s.ui().CProt->isEnabled() && !s.ui().C_Baud->isEnabled());
    QVERIFY(s.messages.isEmpty());
}

// Random bytes without pause for the whole run, with the program's own waits. The window keeps
// handling its events (the longest gap between two ticks of a 5 ms timer is printed), the
// receive buffer stays small, and the run ends on a panel as usual, after both waits.
void TestRealWaits::floodedLineKeepsTheWindowResponsive()
{
    const RunTimings waits;
    Station s(QStringLiteral("flood"), waits);
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    qsizetype largestBuffer = 0, received = 0;
    QObject::connect(&s.form.controller().MSComm1(), &SerialLink::received,
                     [&](const QByteArray &bytes) {
                         received += bytes.size();
                         largestBuffer = qMax(largestBuffer, s.form.controller().Text1().size());
                     });
    clock.start();
    tick.start(5);
    s.start();
    tick.stop();
    qInfo("flood: %lld bytes received, longest event-loop gap %lld ms, receive buffer at most %lld",
          qlonglong(received), longest, qlonglong(largestBuffer));
    QVERIFY(s.onRetryPanel() || s.onSuccessPanel());
    QVERIFY2(clock.elapsed() >= waits.protocolWaitMs + waits.baudWaitMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!s.portOpen());
    QVERIFY(s.list().contains(texts::entryEnd()));
    QVERIFY2(largestBuffer <= ConfigController::ReceiveBufferLimit,
             "the receive buffer grows without bound");
}

QTEST_MAIN(TestRealWaits)
#include "tst_RealWaits.moc"
