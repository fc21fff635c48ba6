// Whole configuration runs through the real main window, against the simulated unit on a
// pseudo-terminal: Start and the retry button pressed as an operator presses them. Runs cut
// short are tst_RunsCutShort's, runs with the program's own waits tst_RealWaits'.
#include "tests/Station.h"

#include <QListWidget>
#include <QScrollBar>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestConfigRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }

    void outcomes_data();
    void outcomes();
    void resetCycleRestoresOperatorsChoice();
    void clearingTheListDoesNotChangeTheOutcome();
    void secondRetryPressIsIgnored();
    void panelTakesTheFocus_data();
    void panelTakesTheFocus();
    void newestEntryStaysInView();
};

// One run from Start: which panel, in which appearance.
void TestConfigRun::outcomes_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("no answer: retry") << "silent" << false << fixedEntriesAround({}, {});
    QTest::newRow("three lines confirm: success")
        << "lines=3,chunked,noise" << true
        << fixedEntriesAround(items(false, {1, 2, 3}), items(true, {1, 2, 3}));
    QTest::newRow("protocol confirmed, no baud answer: retry")
        << "lines=2,protocol-only" << false << fixedEntriesAround(items(false, {1, 2}), {});
    QTest::newRow("protocol refused, no baud answer: retry")
        << "lines=1,mismatch=1,protocol-only" << false
        << fixedEntriesAround(items(false, {1}, false), {});
    QTest::newRow("one line refuses: retry")
        << "lines=2,mismatch=2" << false
        << fixedEntriesAround(items(false, {1}) + items(false, {2}, false),
                              items(true, {1}) + items(true, {2}, false));
    // Line 1 confirms both codes; line 2 refuses the protocol and is silent on the baud rate:
    // the counts agree, but a refusal is never a success.
    QTest::newRow("one line refuses only the protocol: retry")
        << "lines=2,protocol-refused=2" << false
        << fixedEntriesAround(items(false, {1}) + items(false, {2}, false), items(true, {1}));
    QTest::newRow("answers at once: success")
        << "at-once" << true << fixedEntriesAround(items(false, AllLines), items(true, AllLines));
    QTest::newRow("interleaved in one-byte pieces: success")
        << "interleaved,one-byte,lines=2" << true
        << fixedEntriesAround(items(false, {1, 2}), items(true, {1, 2}));
    QTest::newRow("garbled baud replies: retry")
        << "lines=2,garble" << false << fixedEntriesAround(items(false, {1, 2}), {});
}

void TestConfigRun::outcomes()
{
    QFETCH(QString, scenario);
    QFETCH(bool, success);
    QFETCH(QStringList, list);
    Station s(scenario);
    if (scenario.contains(QStringLiteral("garble")))
        s.ui().C_Baud->setCurrentIndex(3); // 9600: the unit's answers come at the new rate
    s.start();
    QCOMPARE(s.list(), list);
    QCOMPARE(s.onSuccessPanel(), success);
    QCOMPARE(s.onRetryPanel(), !success);
    QVERIFY(!s.portOpen());
    QVERIFY(s.messages.isEmpty());
    if (!success) {
        // The retry appearance.
        QCOMPARE(s.ui().Label9->text(), texts::statusRetry());
        QVERIFY(s.ui().Image1->isHidden() && s.ui().Image2->isHidden());
        QCOMPARE(s.ui().Command4->text(), texts::command4Start());
        QVERIFY(s.ui().Frame2->isHidden());
    }
}

// Runs in a row without success: retry, reset required (the defaults go out next), reset
// done, then the operator's own choice again.
void TestConfigRun::resetCycleRestoresOperatorsChoice()
{
    Station s(QStringLiteral("silent"));
    s.ui().CProt->setCurrentIndex(4);  // protocol 5
    s.ui().C_Baud->setCurrentIndex(3); // 9600: "G"

    s.start();
    QVERIFY(s.onRetryPanel());
    QCOMPARE(s.ui().Command4->text(), texts::command4Start());
    QCOMPARE(int(s.state().ResetStage), 0);

    s.retry(); // second run: reset required
    QVERIFY(s.onRetryPanel());
    QCOMPARE(s.ui().Command4->text(), texts::command4Reset());
    QCOMPARE(s.ui().Label9->text(), texts::statusResetRequired());
    QVERIFY(s.ui().Image1->isVisible() && s.ui().Image2->isHidden());
    QCOMPARE(s.ui().CProt->currentIndex(), 0);
    QCOMPARE(s.ui().C_Baud->currentText(), QStringLiteral("57600"));
    QCOMPARE(s.ui().CommProt->text(), texts::commProtPrefix() + texts::protItems()[0]);
    QCOMPARE(int(s.state().SavedProtIndex), 4);
    QCOMPARE(int(s.state().SavedBaudIndex), 3);
    QCOMPARE(int(s.state().ResetStage), 1);

    s.retry(); // third run, nobody answers: the reset is done
    QVERIFY(s.onRetryPanel());
    QCOMPARE(s.ui().Command4->text(), texts::command4Start());
    QCOMPARE(s.ui().Label9->text(), texts::statusResetDone());
    QVERIFY(s.ui().Image2->isVisible() && s.ui().Image1->isHidden());

    s.retry(); // the operator's choice is selected again before the port opens
    QCOMPARE(s.ui().CProt->currentIndex(), 0); // and this run asked for a reset again
    QCOMPARE(s.commands(), QStringLiteral("5G5G1J5G"));
    QCOMPARE(int(s.state().ResetStage), 2);
    QCOMPARE(s.ui().Command4->text(), texts::command4Reset());
    QVERIFY(s.messages.isEmpty());
}

void TestConfigRun::clearingTheListDoesNotChangeTheOutcome()
{
    Station s(QStringLiteral("lines=3"));
    // Clear the list once the baud replies are in, during the baud wait.
    QObject::connect(&s.unit, &SimulatedUnit::burstEnded, &s.form, [&s](char command) {
        if (command == 'J')
            QTimer::singleShot(250, &s.form,
                               [&s] { QTest::mouseClick(s.ui().Command6, Qt::LeftButton); });
    });
    s.start();
    // Four entries, as when nobody answers: still the three lines confirmed both settings.
    QCOMPARE(s.list(), items(true, {1, 2, 3}) + QStringList{texts::entryEnd()});
    QVERIFY(s.onSuccessPanel());
}

void TestConfigRun::secondRetryPressIsIgnored()
{
    Station s(QStringLiteral("silent"), RunTimings{300, 300, 500});
    s.start();
    QTimer::singleShot(200, &s.form, [&s] {
        QVERIFY(s.ui().Label14->isVisible());
        QTest::mouseClick(s.ui().Command4, Qt::LeftButton);
    });
    s.retry();
    QVERIFY(s.messages.isEmpty());
    QCOMPARE(s.commands(), QStringLiteral("1J1J")); // one run for the two presses
}

void TestConfigRun::panelTakesTheFocus_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("button");
    QTest::newRow("retry panel") << "silent"
                                 << "Command4";
    QTest::newRow("success panel") << "lines=2"
                                   << "Command8";
}

// The panel's first button takes the keyboard: Enter or Space never reaches the clear-list
// button hidden under the panel.
void TestConfigRun::panelTakesTheFocus()
{
    QFETCH(QString, scenario);
    QFETCH(QString, button);
    Station s(scenario);
    QApplication::setActiveWindow(&s.form);
    QVERIFY(QTest::qWaitForWindowActive(&s.form));
    s.ui().Command6->setFocus(); // where the focus was left before the run
    s.start();
    QVERIFY(s.onRetryPanel() || s.onSuccessPanel());
    QCOMPARE(QApplication::focusWidget()->objectName(), button);
    const int entries = s.ui().List1->count();
    if (button == QLatin1String("Command8")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(s.exits, 1); // Space pressed Exit
    }
    QCOMPARE(s.ui().List1->count(), entries); // the hidden list was not cleared
}

// Twenty entries do not fit the list: the newest is always the one in view.
void TestConfigRun::newestEntryStaysInView()
{
    Station s(QStringLiteral("all"));
    QListWidget *list = s.ui().List1;
    int checked = 0;
    connect(list->model(), &QAbstractItemModel::rowsInserted, &s.form, [&] {
        QTimer::singleShot(0, list, [&] {
            const QRect last = list->visualItemRect(list->item(list->count() - 1));
            QVERIFY2(list->viewport()->rect().contains(last),
                     qPrintable(list->item(list->count() - 1)->text()));
            ++checked;
        });
    });
    s.start();
    QTRY_VERIFY_WITH_TIMEOUT(checked >= 20, 30000);
    QCOMPARE(list->count(), 20);
    QVERIFY(list->verticalScrollBar()->value() > 0);
}

QTEST_MAIN(TestConfigRun)
#include "tst_ConfigRun.moc"
