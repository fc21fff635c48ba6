// The windows over the kernel's own USB serial driver: run inside the virtual machine of the
// USB serial lane (scripts/test-usb-vm.sh), not by CTest. It needs an adapter at /dev/ttyUSB0
// whose unit answers, and a host that pulls the adapter out during the protocol wait and
// plugs it in again once this program prints "replug". The port dialog opens port 1 without a
// pattern; Start; the unplug brings the port message naming /dev/ttyUSB0 and the retry panel;
// with the adapter back, the retry button ends on the success panel.
#include "config/Texts.h"
#include "settings/SettingsFile.h"
#include "tests/PersianDetailTexts.h"
#include "ui_Form1.h"
#include "ui_Form2.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "windows/ModMain.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace cid;

class TestUsbWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }
    void unplugAndReplugThroughTheRetryPanel();
};

void TestUsbWindow::unplugAndReplugThroughTheRetryPanel()
{
    const QString adapter = QStringLiteral("/dev/ttyUSB0");
    QVERIFY(QFile::exists(adapter));
    QTemporaryDir dir;
    std::unique_ptr<Form1> form1;
    QStringList messages; // each message's text, a line end, its detail
    const auto collect = [&messages](const QString &text, const QString &detail) {
        messages << text + QLatin1Char('\n') + detail;
    };
    QPointer<Form2> form2 = new Form2(SettingsFile(dir.path(), dir.path()), [&]() -> Form1 & {
        if (!form1) {
            form1 = std::make_unique<Form1>();
            form1->controller().setExitHandler([] {});
            form1->messages().setSink(collect);
        }
        return *form1;
    });
    form2->messages().setSink(collect);
    form2->show();
    form2->ui().TPort->setText(QStringLiteral("1"));
    form2->ui().Command1->click();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY(form1 && form1->isVisible());
    SerialLink &link = form1->controller().MSComm1();
    QCOMPARE(link.devicePath(), adapter);

    form1->ui().Command1->click(); // Start; the adapter goes during the protocol wait
    QTRY_VERIFY_WITH_TIMEOUT(form1->ui().Frame1->isVisible(), 30000);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith(texts::portRetryFailure() + QLatin1Char('\n')));
    // The detail names the adapter that went away, not the device the rule would fall to.
    const QString named = texts::detail::device() + QChar(0x2066) + adapter + QChar(0x2069);
    QVERIFY2(messages[0].contains(named), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(texts::detail::linkLost()), qPrintable(messages[0]));
    QVERIFY(!link.PortOpen());

    std::printf("replug\n");
    std::fflush(stdout);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(adapter), 60000);
    form1->ui().Command4->click(); // the retry
    QTRY_VERIFY_WITH_TIMEOUT(form1->ui().Frame2->isVisible(), 30000);
    QCOMPARE(messages.size(), 1);
    QVERIFY(!link.PortOpen());
    delete form2;
}

QTEST_MAIN(TestUsbWindow)
#include "tst_UsbWindow.moc"
