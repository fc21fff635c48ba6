// What the serial line can throw at the program, end to end through the real windows and the
// simulated unit on a pseudo-terminal: the unit gone while the port dialog opens the port, and
// a port another program holds. (A unit that floods the line for a whole run, which lasts the
// program's own waits, is in tst_RealWaits.)
#include "tests/PersianDetailTexts.h"
#include "tests/ProcessCpu.h"
#include "tests/Station.h"
#include "ui_Form2.h"
#include "windows/Form2.h"
#include "windows/Module1.h"

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }
    void unitGoneRightAfterTheDialogOpensThePort();
    void portHeldByAnotherProgram();
};

namespace {

// The port dialog as the program starts it, over a simulated unit.
struct Dialog {
    QTemporaryDir dir;
    SimulatedUnit unit;
    std::unique_ptr<Form1> form1;
    QPointer<Form2> form2;
    QStringList messages;

    explicit Dialog(const QString &scenario) : unit(*Scenario::parse(scenario))
    {
        unit.start(dir.filePath(QStringLiteral("unit")));
        form2 = new Form2(SettingsFile(dir.path(), dir.path()), [this]() -> Form1 & {
            if (!form1) {
                form1 = std::make_unique<Form1>();
                form1->controller().MSComm1().setPortPattern(unit.portPath());
                form1->controller().setTimings(Fast);
                form1->controller().setExitHandler([] {});
                form1->messages().setSink(
                    [this](const QString &t, const QString &) { messages << t; });
            }
            return *form1;
        });
        form2->messages().setSink(
            [this](const QString &t, const QString &d) { messages << t + d; });
        form2->show();
    }
    ~Dialog() { delete form2; }
};

} // namespace

void TestFaults::unitGoneRightAfterTheDialogOpensThePort()
{
    Dialog d(QStringLiteral("unplug-after-ms=0,replug-ms=300"));
    d.form2->ui().Command1->click();
    QVERIFY(d.messages.isEmpty()); // the port opened
    QTRY_VERIFY_WITH_TIMEOUT(!d.form1->controller().MSComm1().PortOpen(),
                             30000); // and went away with the unit
    const double cpu = processCpuSeconds();
    QTest::qWait(200);
    QVERIFY2(processCpuSeconds() - cpu < 0.1, "spinning on the lost port");

    d.form1->ui().Command1->click(); // Start: nothing to write to
    QCOMPARE(d.messages, QStringList{texts::portRetryFailure()});
    QVERIFY(d.form1->ui().Frame1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(d.unit.isPluggedIn(), 30000);
    d.form1->ui().Command4->click(); // the operator retries once the unit is back
    QVERIFY(d.form1->ui().Frame2->isVisible());
}

void TestFaults::portHeldByAnotherProgram()
{
    Dialog d{QString()};
    SerialLink other; // a serial terminal holding the unit's port
    other.setPortPattern(d.unit.portPath());
    QVERIFY(other.setPortOpen(true));
    Module1::PortNumber = 0;
    d.form2->ui().TPort->setText(QStringLiteral("3"));
    d.form2->ui().Command1->click();
    QCOMPARE(d.messages.size(), 1);
    QVERIFY(d.messages[0].startsWith(texts::portDialogFailure()));
    QVERIFY2(d.messages[0].contains(texts::detail::busy()), qPrintable(d.messages[0]));
    QVERIFY(d.form2 && d.form2->isVisible());
    QVERIFY(!d.form1->isVisible());
    QCOMPARE(int(Module1::PortNumber), 3);
    QVERIFY(other.PortOpen()); // the other program keeps its port

    other.setPortOpen(false); // closed there: OK works now
    d.form2->ui().Command1->click();
    QCOMPARE(d.messages.size(), 1);
    QVERIFY(d.form1->isVisible());
}

QTEST_MAIN(TestFaults)
#include "tst_Faults.moc"
