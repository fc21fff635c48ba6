// Signals in the windowed program: Ctrl+C, Ctrl+\ (SIGQUIT), kill (SIGTERM, SIGUSR1, SIGUSR2,
// SIGALRM) or a closed terminal at any stage end it the way Exit does, with 128 + the signal's
// number: the port closed with its line settings restored and its lock released, no wait
// carried on, nothing more sent.
#include "common/TerminationSignals.h"
#include "session/Session.h"
#include "tests/LineState.h"
#include "tests/UnitPort.h"
#include "ui_Form1.h"
#include "ui_Form2.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "windows/ModMain.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <termios.h>
#include <unistd.h>

using namespace cid;

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }
    void signalEndsEveryStageLikeExit_data();
    void signalEndsEveryStageLikeExit();
};

void TestSignals::signalEndsEveryStageLikeExit_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("signal");
    QTest::newRow("before the first code, SIGTERM") << "idle" << int(SIGTERM);
    QTest::newRow("protocol wait, SIGINT") << "protocol" << int(SIGINT);
    QTest::newRow("baud-rate wait, SIGHUP") << "baud" << int(SIGHUP);
    QTest::newRow("retry wait, SIGTERM") << "retry" << int(SIGTERM);
    QTest::newRow("before the first code, SIGQUIT (Ctrl+\\)") << "idle" << int(SIGQUIT);
    QTest::newRow("protocol wait, SIGUSR1") << "protocol" << int(SIGUSR1);
    QTest::newRow("baud-rate wait, SIGUSR2") << "baud" << int(SIGUSR2);
    QTest::newRow("retry wait, SIGALRM") << "retry" << int(SIGALRM);
    QTest::newRow("protocol wait, SIGPROF") << "protocol" << int(SIGPROF);
    QTest::newRow("baud-rate wait, SIGXCPU") << "baud" << int(SIGXCPU);
    QTest::newRow("retry wait, SIGRTMIN") << "retry" << int(SIGRTMIN);
}

void TestSignals::signalEndsEveryStageLikeExit()
{
    QFETCH(QString, stage);
    QFETCH(int, signal);
    QTemporaryDir dir;
    UnitPort unit(3); // a unit that never answers: this test is its far end
    const termios before = lineOf(unit.unit());
    TerminationSignals termination;
    ProgramOptions options;
    options.portPattern = unit.pattern();
    Session session(options);
    ModMain program(SettingsFile(dir.path(), dir.filePath(QStringLiteral("user"))), session);
    std::optional<int> ended;
    connect(&termination, &TerminationSignals::received, this,
            [&program](int s) { program.end(TerminationSignals::statusFor(s)); });
    program.Main();

    program.form2()->ui().TPort->setText(QStringLiteral("3"));
    program.form2()->ui().Command1->click();
    Form1 *form1 = program.form1();
    QVERIFY(form1 && form1->controller().MSComm1().PortOpen());
    QVERIFY(!locksFor(unit.unit().devicePath()).isEmpty());
    ConfigController &controller = form1->controller();
    controller.setTimings({1000, 1000, 1000});
    controller.setExitHandler([&ended, &controller] { ended = controller.exitStatus(); });

    const auto raise = [signal] {
        ::kill(::getpid(), signal);
    };
    if (stage == QLatin1String("protocol") || stage == QLatin1String("baud")) {
        QTimer::singleShot(stage == QLatin1String("protocol") ? 300 : 1500, this, raise);
        form1->ui().Command1->click(); // the run, with the signal in one of its waits
    } else if (stage == QLatin1String("retry")) {
        form1->ui().Command1->click();
        QVERIFY(form1->ui().Frame1->isVisible());
        QTimer::singleShot(300, this, raise);
        form1->ui().Command4->click(); // reopens the port, the signal comes in its second of rest
    } else {
        raise();
    }

    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 15000);
    QCOMPARE(*ended, 128 + signal);
    QVERIFY(!controller.MSComm1().PortOpen());
    QVERIFY(locksFor(unit.unit().devicePath()).isEmpty());
    QVERIFY(!form1->ui().Frame2->isVisible());
    const QByteArray sent = unit.unit().readAvailable();
    QCOMPARE(unit.unit().readFor(1, 300), QByteArray()); // nothing after the end
    const qsizetype expected = stage == QLatin1String("idle")       ? 0
                               : stage == QLatin1String("protocol") ? 200
                                                                    : 400;
    QCOMPARE(sent.size(), expected);
    QVERIFY(sameLine(lineOf(unit.unit()), before));
}

QTEST_MAIN(TestSignals)
#include "tst_Signals.moc"
