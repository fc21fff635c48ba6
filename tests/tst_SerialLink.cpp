#include "serial/PortResolver.h"
#include "serial/SerialLink.h"
#include "sim/PseudoTerminal.h"
#include "tests/ProcessCpu.h"
#include "tests/UnitPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace cid;
using cid::sim::PseudoTerminal;

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void portNumberNamesDevice_data();
    void portNumberNamesDevice();
    void opensAt57600EightNoneOneWithoutFlowControl();
    void receiveEventWaitsForThreshold();
    void outputReachesTheUnitUnchanged();
    void unusablePortsFailWithReason_data();
    void unusablePortsFailWithReason();
    void busyPortFails_data();
    void busyPortFails();
    void forbiddenPortFailsWithPermissionReason();
    void vanishingPortIsClosedAndReportedOnce();
    void settingsReachTheLine_data();
    void settingsReachTheLine();
    void badSettingsAreRefused_data();
    void badSettingsAreRefused();
    void bytesTakenByAnotherReaderAreNoLoss_data();
    void bytesTakenByAnotherReaderAreNoLoss();
    void patternKeepsItsUsbDevice_data();
    void patternKeepsItsUsbDevice();
    void aBoundAdapterPulledOutIsNamed_data();
    void aBoundAdapterPulledOutIsNamed();
    void portsAreLookedUpOnlyWhereAnAnswerNeedsThem_data();
    void portsAreLookedUpOnlyWhereAnAnswerNeedsThem();
};

void TestSerialLink::portNumberNamesDevice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("device");
    QTest::newRow("pattern with number") << 7 << "/tmp/units/port{n}"
                                         << "/tmp/units/port7";
    QTest::newRow("pattern twice") << 12 << "/x/{n}/y{n}"
                                   << "/x/12/y12";
    QTest::newRow("fixed device") << 3 << "/dev/serial/by-id/usb-X-if00"
                                  << "/dev/serial/by-id/usb-X-if00";
    QTest::newRow("port 0 names nothing") << 0 << "/tmp/port{n}"
                                          << "";
#ifndef Q_OS_WIN
    QTest::newRow("no adapter: first USB name") << 200 << ""
                                                << "/dev/ttyUSB199";
#endif
}

void TestSerialLink::portNumberNamesDevice()
{
    QFETCH(int, port);
    QFETCH(QString, pattern);
    QFETCH(QString, device);
    QCOMPARE(portDevicePath(port, pattern, {}), device);
}

void TestSerialLink::opensAt57600EightNoneOneWithoutFlowControl()
{
    UnitPort port(7);
    QVERIFY2(port.unit().isOpen(), qPrintable(port.unit().errorString()));
    SerialLink link;
    QVERIFY2(port.open(link), qPrintable(link.lastError().detail()));
    QVERIFY(link.PortOpen());
    QCOMPARE(link.RThreshold(), 7);
    verifyUnitLineSettings(port.unit());

    QVERIFY(link.setPortOpen(false));
    QVERIFY(!link.PortOpen());
    QVERIFY2(link.setPortOpen(true), "the same settings open the port again");
}

void TestSerialLink::receiveEventWaitsForThreshold()
{
    UnitPort port(7);
    PseudoTerminal &unit = port.unit();
    SerialLink link;
    QVERIFY(port.open(link));
    QSignalSpy events(&link, &SerialLink::OnComm);

    QVERIFY(unit.write("L1abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(link.InBufferCount(), 6, 30000);
    QTest::qWait(50); // give a wrong early event every chance to arrive
    QCOMPARE(events.count(), 0);

    QVERIFY(unit.write("5"));
    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 1, 30000);
    QCOMPARE(link.CommEvent(), SerialLink::ComEvReceive);
    QCOMPARE(link.Input(), QStringLiteral("L1abcd5"));
    QCOMPARE(link.InBufferCount(), 0);
    QCOMPARE(link.Input(), QString());

    // Bytes above 0x7F come through one character each.
    QVERIFY(unit.write(QByteArray("\xff\x80\x00\x01"
                                  "abc",
                                  7)));
    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 2, 30000);
    QCOMPARE(link.Input(), QString::fromLatin1("\xff\x80\x00\x01"
                                               "abc",
                                               7));
}

void TestSerialLink::outputReachesTheUnitUnchanged()
{
    UnitPort port(1);
    PseudoTerminal &unit = port.unit();
    SerialLink link;
    QVERIFY(!link.Output(QStringLiteral("J")));
    QVERIFY(link.lastError().reason.contains(QStringLiteral("not open")));
    QVERIFY(port.open(link));
    for (int i = 0; i < 200; ++i)
        QVERIFY(link.Output(QStringLiteral("J")));
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += unit.readAvailable()).size() >= 200, 30000);
    QCOMPARE(received, QByteArray(200, 'J'));
}

void TestSerialLink::unusablePortsFailWithReason_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("port 0") << 0 << "port numbers run from 1";
    QTest::newRow("no such device") << 5 << "No such device";
    QTest::newRow("a long path that names nothing") << 300 << "No such device";
}

void TestSerialLink::unusablePortsFailWithReason()
{
    QFETCH(int, port);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    SerialLink link;
    const QString name = port > 255 ? QString(240, QLatin1Char('x')) : QStringLiteral("missing");
    link.setPortPattern(dir.filePath(name + QStringLiteral("{n}")));
    const bool configured = link.setCommPort(qMin(port, 5));
    if (configured) {
        QVERIFY(!link.setPortOpen(true));
        QCOMPARE(link.lastError().device, dir.filePath(name + QStringLiteral("5")));
        QCOMPARE(link.lastError().cause, SerialError::Cause::DeviceNotFound);
        QVERIFY(link.lastError().detail().contains(QStringLiteral("plugged in")));
    }
    QVERIFY(!link.PortOpen());
    QVERIFY(!link.lastError().reason.isEmpty());
    QVERIFY(link.lastError().reason.contains(reasonPart));
}

// Two programs never drive one unit at once, however each names it, even as root (whom the
// device's exclusive mode does not stop): the lock is taken on the device itself.
void TestSerialLink::busyPortFails_data()
{
    QTest::addColumn<bool>("holderUsesLink");
    QTest::addColumn<bool>("secondUsesLink");
    QTest::newRow("both through the same link") << true << true;
    QTest::newRow("holder through a link, second the device") << true << false;
    QTest::newRow("holder the device, second through a link") << false << true;
}

void TestSerialLink::busyPortFails()
{
    QFETCH(bool, holderUsesLink);
    QFETCH(bool, secondUsesLink);
    UnitPort port(2);
    const auto open = [&port](SerialLink &link, bool throughLink) {
        if (throughLink)
            return port.open(link);
        link.setPortPattern(port.unit().devicePath());
        return openUnitLine(link, port.port());
    };
    SerialLink holder;
    QVERIFY(open(holder, holderUsesLink));

    SerialLink second;
    QVERIFY(!open(second, secondUsesLink));
    QCOMPARE(second.lastError().cause, SerialError::Cause::Busy);
    QVERIFY2(second.lastError().detail().contains(QStringLiteral("holds the port")),
             qPrintable(second.lastError().detail()));
    QVERIFY(!second.PortOpen());
    QVERIFY(holder.PortOpen()); // the holder keeps its port

    QVERIFY(!holder.setPortOpen(true)); // opening an open port is refused, port stays open
    QVERIFY(holder.PortOpen());
}

// A device this user may not open: the reason says so, and the fix names the device's group.
void TestSerialLink::forbiddenPortFailsWithPermissionReason()
{
    PseudoTerminal unit;
    QString detail;
    if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(unit.devicePath(), {}));
        SerialLink link;
        link.setPortPattern(unit.devicePath());
        QVERIFY(!link.setPortOpen(true));
        detail = link.lastError().detail();
    } else {
        // Root opens everything: try it as nobody, from a copy of this program.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("tst"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOther | QFileDevice::ExeOther |
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::WriteOwner);
        QProcess child;
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), copy, QStringLiteral("--try-open"),
                              unit.devicePath()});
        QVERIFY(child.waitForFinished(20000));
        detail = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    }
    QVERIFY2(detail.contains(QStringLiteral("ermission")), qPrintable(detail));
    QVERIFY2(detail.contains(QStringLiteral("usermod")), qPrintable(detail));
}

void TestSerialLink::vanishingPortIsClosedAndReportedOnce()
{
    UnitPort port(3);
    SerialLink link;
    QVERIFY(port.open(link));
    QSignalSpy lost(&link, &SerialLink::linkLost);
    QSignalSpy events(&link, &SerialLink::OnComm);

    port.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QVERIFY(!link.PortOpen());
    QCOMPARE(link.CommEvent(), SerialLink::ComEvLinkLost);
    QCOMPARE(events.count(), 1);
    QVERIFY(!link.Output(QStringLiteral("1"))); // a write to the vanished port fails, no crash

    // Nothing spins once the port is closed: a quiet second costs next to no CPU.
    const double before = processCpuSeconds();
    QTest::qWait(500);
    QVERIFY2(processCpuSeconds() - before < 0.1, "the event loop is spinning on the dead port");
    QCOMPARE(lost.count(), 1);

    // Plugged in again: a new device at the same place opens.
    QVERIFY(!link.setPortOpen(true));
    QVERIFY(port.plugIn());
    QVERIFY2(link.setPortOpen(true), qPrintable(link.lastError().detail()));
    QVERIFY(port.unit().write("L1abcd5"));
    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 2, 30000);
    QCOMPARE(link.Input(), QStringLiteral("L1abcd5"));
}

void TestSerialLink::settingsReachTheLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("even, seven bits, two stops") << "2400,E,7,2" << 2400 << 2;
    QTest::newRow("odd, lower case") << "9600,o,8,1" << 9600 << 1;
    QTest::newRow("blanks around the fields") << " 1200 , n , 5 , 2 " << 1200 << 2;
}

// The settings reach the line. A pseudo-terminal keeps the baud rate and the stop bits only
// (Linux holds it at eight bits without parity); the USB serial lane reads the rest inside its
// virtual machine.
void TestSerialLink::settingsReachTheLine()
{
    QFETCH(QString, settings);
    QFETCH(int, baud);
    QFETCH(int, stopBits);
    UnitPort port(7);
    SerialLink link;
    link.setPortPattern(port.pattern());
    QVERIFY(link.setCommPort(port.port()));
    QVERIFY(link.setSettings(settings));
    QVERIFY2(link.setPortOpen(true), qPrintable(link.lastError().detail()));
    const auto line = port.unit().lineSettings();
    QCOMPARE(line.baud, baud);
    QCOMPARE(line.stopBits, stopBits);
}

void TestSerialLink::badSettingsAreRefused_data()
{
    QTest::addColumn<QString>("settings");
    QTest::newRow("unknown parity") << "57600,X,8,1";
    QTest::newRow("not a list") << "fast";
    QTest::newRow("nine data bits") << "57600,N,9,1";
    QTest::newRow("four data bits") << "57600,N,4,1";
    QTest::newRow("three stop bits") << "57600,N,8,3";
    QTest::newRow("no baud rate") << "0,N,8,1";
    QTest::newRow("three fields") << "57600,N,8";
    QTest::newRow("parity spelt out") << "57600,None,8,1";
}

void TestSerialLink::badSettingsAreRefused()
{
    QFETCH(QString, settings);
    SerialLink link;
    QVERIFY(!link.setSettings(settings));
    QCOMPARE(link.Settings(), QStringLiteral("9600,N,8,1")); // unchanged
    for (const char *good : {"57600,N,8,1", "4800,M,8,1.5", "4800,s,6,2"}) {
        QVERIFY2(link.setSettings(QString::fromLatin1(good)), good);
        QCOMPARE(link.Settings(), QString::fromLatin1(good));
    }
    QVERIFY(!link.setHandshaking(4));
    QVERIFY(!link.setRThreshold(-1));
    QVERIFY(!link.setCommPort(256));
}

// Bytes announced to the port and taken by another reader of the terminal before the port
// reads them (its read then finds none: EAGAIN) are no lost unit, and the port goes on reading,
// however often that happens while reads of its own come between. A line on which no read finds
// anything, more than a hundred times in a row, is given up all the same: the unit went away.
void TestSerialLink::bytesTakenByAnotherReaderAreNoLoss_data()
{
    QTest::addColumn<int>("taken");    // the writes the other reader takes, at most
    QTest::addColumn<int>("ownEvery"); // the port reads one of its own after so many; 0: never
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("two taken") << 2 << 0 << false;
    QTest::newRow("300 taken, the port's own read after every 20") << 300 << 20 << false;
    QTest::newRow("taken again and again, none read: given up past 100") << 300 << 0 << true;
}

void TestSerialLink::bytesTakenByAnotherReaderAreNoLoss()
{
    QFETCH(int, taken);
    QFETCH(int, ownEvery);
    QFETCH(bool, givenUp);
    PseudoTerminal unit;
    QVERIFY(unit.isOpen());
    const QByteArray device = unit.devicePath().toLocal8Bit();
    // The other reader watches the terminal before the port does, so that it is told first.
    const int other = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other] { ::close(other); });
    QByteArray stolen;
    bool stealing = true; // while it is not, the port reads first (its notifier stays second)
    QSocketNotifier stealer(other, QSocketNotifier::Read);
    connect(&stealer, &QSocketNotifier::activated, this, [&] {
        char buffer[256];
        ssize_t n;
        while (stealing && (n = ::read(other, buffer, sizeof buffer)) > 0)
            stolen.append(buffer, n);
    });
    SerialLink link;
    link.setPortPattern(unit.devicePath());
    QVERIFY(link.setCommPort(1) && link.setRThreshold(1));
    QVERIFY2(link.setPortOpen(true), qPrintable(link.lastError().detail()));
    QSignalSpy lost(&link, &SerialLink::linkLost);
    QString heard;
    const auto ownRead = [&](const QString &text) {
        stealing = false;
        const bool written = unit.write(text.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT((heard += link.takeWaiting()).endsWith(text), 30000);
        stealing = true;
        QVERIFY(written);
    };

    int count = 0;
    while (count < taken && lost.isEmpty()) {
        ++count;
        const QByteArray text = QByteArray::number(count) + ' ';
        QVERIFY(unit.write(text));
        QTRY_VERIFY_WITH_TIMEOUT(stolen.endsWith(text), 30000);
        if (ownEvery > 0 && count % ownEvery == 0) {
            ownRead(QStringLiteral("own%1").arg(count));
            if (QTest::currentTestFailed())
                return;
        }
    }
    if (givenUp) {
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
        QVERIFY2(count > 100, qPrintable(QStringLiteral("given up after %1").arg(count)));
        const SerialError error = link.lastError();
        QCOMPARE(error.cause, SerialError::Cause::LinkLost);
        QVERIFY2(error.detail().contains(QStringLiteral("The unit went away")),
                 qPrintable(error.detail()));
        QVERIFY(!link.PortOpen());
        return;
    }
    QVERIFY2(link.PortOpen(), qPrintable(link.lastError().detail()));
    QCOMPARE(lost.count(), 0);
    ownRead(QStringLiteral("mine"));
    QCOMPARE(lost.count(), 0);
}

namespace {

// A present port that describes a test's pseudo-terminal as a USB adapter in a socket.
PresentPort adapter(const QString &device, const QString &serial,
                    const QString &socket = QStringLiteral("1-1"))
{
    PresentPort port{device, {}, QStringLiteral("Maker"), QStringLiteral("Adapter"), serial};
    port.identity.kind = DeviceIdentity::Kind::Usb;
    port.identity.vendorId = port.vendorId = QStringLiteral("0403");
    port.identity.productId = port.productId = QStringLiteral("6001");
    port.identity.serialNumber = serial;
    port.identity.socket = socket;
    port.identity.interfaceNumber = QStringLiteral("00");
    port.identity.portNumber = QStringLiteral("0");
    return port;
}

} // namespace

// A pattern that leads to a USB device binds the port number to that device, as the rule does:
// a later opening finds it wherever it is now, and opens nothing else in its place. A pattern
// that leads to any other device names it as before. The present ports come from a fixed list
// that describes the test's pseudo-terminals as USB adapters.
void TestSerialLink::patternKeepsItsUsbDevice_data()
{
    QTest::addColumn<bool>("usb");         // the first terminal is a USB adapter's
    QTest::addColumn<bool>("throughLink"); // the pattern is a by-id style link to it
    QTest::addColumn<bool>("clone");       // a clone with its serial number at the second
                                           // terminal, in another socket, from the start on
    QTest::addColumn<QString>("after");    // "" : the list as before; "other": another
                                           // adapter at its node; "moved": it at the
                                           // second terminal, another adapter at its node
    QTest::addColumn<int>("opened");       // the terminal opened again: 0, 1 or none (-1)
    QTest::addColumn<QString>("awaited");  // none opened: how the message names the adapter
    const QString bySerial = QStringLiteral("Maker Adapter, serial AAA");
    QTest::newRow("pattern, the same adapter") << true << false << false << "" << 0 << "";
    QTest::newRow("pattern, another adapter at its node")
        << true << false << false << "other" << -1 << bySerial;
    QTest::newRow("pattern, moved to another node") << true << false << false << "moved" << 1 << "";
    QTest::newRow("link, another adapter at its node")
        << true << true << false << "other" << -1 << bySerial;
    QTest::newRow("link, moved to another node") << true << true << false << "moved" << 1 << "";
    QTest::newRow("no USB device: the pattern's device")
        << false << false << false << "other" << 0 << "";
    // Its serial number tells it from no other: the socket it was in is what the operator is
    // told, and the clone still plugged in is not opened.
    QTest::newRow("pattern, a clone beside it, another adapter at its node")
        << true << false << true << "other" << -1 << "Maker Adapter in USB socket 1-1";
}

void TestSerialLink::patternKeepsItsUsbDevice()
{
    QFETCH(bool, usb);
    QFETCH(bool, throughLink);
    QFETCH(bool, clone);
    QFETCH(QString, after);
    QFETCH(int, opened);
    QFETCH(QString, awaited);
    PseudoTerminal terminals[2];
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("usb-Maker_Adapter_AAA-if00-port0"));
    QVERIFY(QFile::link(terminals[0].devicePath(), link));
    QList<PresentPort> present;
    if (usb)
        present << adapter(terminals[0].devicePath(), QStringLiteral("AAA"));
    const QList<PresentPort> clones{
        adapter(terminals[1].devicePath(), QStringLiteral("AAA"), QStringLiteral("1-2"))};
    if (clone)
        present << clones;
    SerialLink serial;
    serial.setPortSource([&present] { return present; });
    serial.setPortPattern(throughLink ? link : terminals[0].devicePath());
    QVERIFY(serial.setCommPort(1) && serial.setRThreshold(1));
    QVERIFY2(serial.setPortOpen(true), qPrintable(serial.lastError().detail()));
    QVERIFY(serial.setPortOpen(false));

    if (after == QLatin1String("other")) {
        present = {adapter(terminals[0].devicePath(), QStringLiteral("BBB"))};
    } else if (after == QLatin1String("moved")) {
        present = {adapter(terminals[0].devicePath(), QStringLiteral("BBB")),
                   adapter(terminals[1].devicePath(), QStringLiteral("AAA"))};
    }
    if (clone)
        present << clones;
    const bool opens = serial.setPortOpen(true);
    QCOMPARE(opens, opened >= 0);
    if (!opens) {
        QCOMPARE(serial.lastError().cause, SerialError::Cause::DeviceMissing);
        QVERIFY2(serial.lastError().detail().contains(
                     QStringLiteral("is not plugged in: %1.").arg(awaited)),
                 qPrintable(serial.lastError().detail()));
        QCOMPARE(serial.presentPorts().first().number, 0); // the other adapter has not its number
        return;
    }
    // The codes reach the terminal it opened, and only that one.
    QVERIFY(serial.Output(QStringLiteral("1")));
    QCOMPARE(terminals[opened].readFor(1, 30000), QByteArray("1"));
    QCOMPARE(terminals[1 - opened].readFor(1, 200), QByteArray());
}

// An adapter pulled out while its port is open: the message names the node it was opened at,
// whether the port number is bound to the adapter (a USB one, then missing: no device the
// number names now) or the pattern names the device itself.
void TestSerialLink::aBoundAdapterPulledOutIsNamed_data()
{
    QTest::addColumn<bool>("usb");         // the terminal is a USB adapter's
    QTest::addColumn<bool>("throughLink"); // the pattern is a by-id style link to it
    QTest::newRow("a USB adapter under a pattern") << true << false;
    QTest::newRow("a USB adapter through its link") << true << true;
    QTest::newRow("no USB device: the pattern's device") << false << false;
}

void TestSerialLink::aBoundAdapterPulledOutIsNamed()
{
    QFETCH(bool, usb);
    QFETCH(bool, throughLink);
    PseudoTerminal unit;
    const QString node = unit.devicePath();
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("usb-Maker_Adapter_AAA-if00-port0"));
    QVERIFY(QFile::link(node, link));
    QList<PresentPort> present;
    if (usb)
        present << adapter(node, QStringLiteral("AAA"));
    SerialLink serial;
    serial.setPortSource([&present] { return present; });
    serial.setPortPattern(throughLink ? link : node);
    QVERIFY(serial.setCommPort(1) && serial.setRThreshold(1));
    QVERIFY2(serial.setPortOpen(true), qPrintable(serial.lastError().detail()));
    QSignalSpy lost(&serial, &SerialLink::linkLost);

    present.clear();
    unit.close();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    const SerialError error = serial.lastError();
    QCOMPARE(error.cause, SerialError::Cause::LinkLost);
    QCOMPARE(error.device, node);
    QCOMPARE(error.detail().section(QLatin1Char('\n'), 0, 0), node);
}

// A look at the ports present walks every terminal the system has, so the link looks only where
// an answer needs them, and once for each: never for a pattern that leads to a pseudo-terminal
// (the simulated unit's link, or the terminal itself), once to open a number bound to a USB
// adapter again, once for an error that lists them. The list describes the terminal as a USB
// adapter; the link asks it what the terminal is only where the test says so, and otherwise
// asks sysfs, as the program does.
void TestSerialLink::portsAreLookedUpOnlyWhereAnAnswerNeedsThem_data()
{
    QTest::addColumn<QString>("pattern");   // "link": a link to the terminal; "terminal": its node;
                                            // "nothing": names nothing; "": the rule (port 200)
    QTest::addColumn<bool>("listDecides");  // the list says what the terminal is
    QTest::addColumn<QStringList>("steps"); // open, refused (an opening that fails), close,
                                            // pull (the list loses it), lose (the unit goes),
                                            // hold (another program opens the terminal)
    QTest::addColumn<QList<int>>("looks");  // the looks at the ports in each step
    const QStringList twice{"open", "close", "open"};
    QTest::newRow("the simulated unit's link, opened twice")
        << "link" << false << twice << QList<int>{0, 0, 0};
    QTest::newRow("a pattern naming the terminal itself, opened twice")
        << "terminal" << false << twice << QList<int>{0, 0, 0};
    QTest::newRow("the unit lost: one look to list the ports")
        << "link" << false << QStringList{"open", "lose"} << QList<int>{0, 1};
    QTest::newRow("a USB adapter: one look to bind it, one to open it again")
        << "link" << true << twice << QList<int>{1, 0, 1};
    QTest::newRow("the bound adapter pulled out: one look, for the error too")
        << "link" << true << QStringList{"open", "close", "pull", "refused"}
        << QList<int>{1, 0, 0, 1};
    QTest::newRow("the bound adapter held by another program: one look, for the error too")
        << "link" << true << QStringList{"open", "close", "hold", "refused"}
        << QList<int>{1, 0, 0, 1};
    QTest::newRow("the rule finds nothing: one look, for the error too")
        << "" << false << QStringList{"refused"} << QList<int>{1};
    QTest::newRow("a pattern naming nothing: one look, for the error")
        << "nothing" << false << QStringList{"refused"} << QList<int>{1};
}

void TestSerialLink::portsAreLookedUpOnlyWhereAnAnswerNeedsThem()
{
    QFETCH(QString, pattern);
    QFETCH(bool, listDecides);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, looks);
    PseudoTerminal unit;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QVERIFY(unit.linkAt(link));
    QList<PresentPort> present{adapter(unit.devicePath(), QStringLiteral("AAA"))};
    int looked = 0;
    SerialLink serial;
    serial.setPortSource(
        [&] {
            ++looked;
            return present;
        },
        listDecides ? UsbCheck() : onUsbDevice);
    const QString patterns[][2] = {
        {QStringLiteral("link"), link},
        {QStringLiteral("terminal"), unit.devicePath()},
        {QStringLiteral("nothing"), dir.filePath(QStringLiteral("x{n}"))}};
    for (const auto &[name, path] : patterns) {
        if (pattern == name)
            serial.setPortPattern(path);
    }
    QVERIFY(serial.setCommPort(pattern.isEmpty() ? 200 : 1) && serial.setRThreshold(1));
    QSignalSpy lost(&serial, &SerialLink::linkLost);
    SerialLink other;
    other.setPortPattern(unit.devicePath());
    QList<int> counted;
    for (const QString &step : steps) {
        const int before = looked;
        if (step == QLatin1String("open")) {
            QVERIFY2(serial.setPortOpen(true), qPrintable(serial.lastError().detail()));
        } else if (step == QLatin1String("refused")) {
            QVERIFY(!serial.setPortOpen(true));
            const SerialError error = serial.lastError();
            QCOMPARE(error.present.size(), error.listsPresentPorts() ? present.size() : 0);
        } else if (step == QLatin1String("close")) {
            QVERIFY(serial.setPortOpen(false));
        } else if (step == QLatin1String("pull")) {
            present.clear();
        } else if (step == QLatin1String("hold")) {
            QVERIFY2(other.setPortOpen(true), qPrintable(other.lastError().detail()));
        } else {
            unit.close();
            QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
            QCOMPARE(serial.lastError().present.size(), present.size());
        }
        counted << looked - before;
    }
    QCOMPARE(counted, looks);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--try-open") == 0) {
        // The unprivileged half of forbiddenPortFailsWithPermissionReason.
        SerialLink link;
        link.setPortPattern(QString::fromLocal8Bit(argv[2]));
        if (link.setPortOpen(true))
            std::puts("opened");
        else
            std::puts(qPrintable(link.lastError().detail()));
        return 0;
    }
    TestSerialLink test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SerialLink.moc"
