// Which device a port number opens, which ports are present and what the operator is told
// about them, against fake device lists and a folder of links: no adapter needed.
#include "cli/PortList.h"
#include "common/OutsideText.h"
#include "config/PortErrorText.h"
#include "config/PortText.h"
#include "serial/PortResolver.h"
#include "serial/SerialError.h"
#include "serial/SerialLink.h"
#include "serial/UnitLine.h"
#include "tests/PersianDetailTexts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <algorithm>

using namespace cid;

Q_DECLARE_METATYPE(cid::SerialError)

namespace {

PresentPort port(const QString &device, const QString &maker = {}, const QString &product = {},
                 const QString &serial = {})
{
    return {device, {}, maker, product, serial};
}

QList<PresentPort> devices(const QStringList &paths)
{
    QList<PresentPort> out;
    for (const QString &path : paths)
        out << port(path);
    return out;
}

const PresentPort Ftdi{
    QStringLiteral("/dev/ttyUSB1"),
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"),
    QStringLiteral("FTDI"), QStringLiteral("FT232R"), QStringLiteral("A12345")};

// Passes every question on to the Persian translation, and keeps the texts it had none for.
class AskingPersian : public QTranslator {
public:
    bool load() { return persian_.load(QStringLiteral(":/cid/translations/cid-setup_fa.qm")); }

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override
    {
        const QString text = persian_.translate(context, source, disambiguation, n);
        ++asked;
        if (text.isEmpty())
            untranslated << QStringLiteral("%1 \"%2\" (%3)")
                                .arg(QLatin1String(context), QString::fromUtf8(source),
                                     QString::fromUtf8(disambiguation));
        return text;
    }

    mutable int asked = 0;
    mutable QStringList untranslated;

private:
    QTranslator persian_;
};

} // namespace

// A sysfs of a few terminals, as the kernel lays it out: /sys/class/tty/NAME links to the
// terminal, whose "device" links to the device above it.
//   ttyUSB0  an FTDI adapter (usb-serial: port 0 on interface 00 of the USB device 1-1)
//   ttyUSB1, ttyUSB2  the two ports of a dual adapter in socket 1-3.4 (interfaces 00, 01)
//   ttyUSB3  a usb-serial port whose USB device's ids cannot be read (socket 1-4)
//   ttyACM0  an Arduino without a serial number (cdc_acm: interface 00 of 1-2)
//   ttyS0    a UART on the board
class FakeSysfs {
public:
    bool ok = true;

    FakeSysfs()
    {
        const QString bus = QStringLiteral("devices/pci0000:00/0000:00:04.0/usb1");
        attributes(bus + QStringLiteral("/1-1"),
                   {"idVendor", "0403", "idProduct", "6001", "manufacturer", "FTDI", "product",
                    "FT232R USB UART", "serial", "A12345"});
        attributes(bus + QStringLiteral("/1-2"), {"idVendor", "2341", "idProduct", "0043",
                                                  "manufacturer", "Arduino", "product", "Uno"});
        const QString hub = bus + QStringLiteral("/1-3/1-3.4");
        attributes(hub, {"idVendor", "0403", "idProduct", "6010", "serial", "FT2232"});
        attributes(bus + QStringLiteral("/1-4"), {"idVendor", "zz"});
        attributes(QStringLiteral("devices/pnp0/00:04/tty/ttyS0"), {"type", "4"});
        usbSerial(QStringLiteral("ttyUSB0"), bus + QStringLiteral("/1-1/1-1:1.0"), "00", "0");
        usbSerial(QStringLiteral("ttyUSB1"), hub + QStringLiteral("/1-3.4:1.0"), "00", "0");
        usbSerial(QStringLiteral("ttyUSB2"), hub + QStringLiteral("/1-3.4:1.1"), "01", "0");
        usbSerial(QStringLiteral("ttyUSB3"), bus + QStringLiteral("/1-4/1-4:1.0"), "00", "0");
        attributes(bus + QStringLiteral("/1-2/1-2:1.0"), {"bInterfaceNumber", "00"});
        terminal(QStringLiteral("ttyACM0"), bus + QStringLiteral("/1-2/1-2:1.0"));
        terminal(QStringLiteral("ttyS0"), QStringLiteral("devices/pnp0/00:04"));
    }

    QString ttyClass() const { return root_.filePath(QStringLiteral("class/tty")); }

private:
    void attributes(const QString &folder, const QStringList &pairs)
    {
        ok = ok && QDir(root_.path()).mkpath(folder);
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            QFile file(root_.filePath(folder + QLatin1Char('/') + pairs[i]));
            ok = ok && file.open(QIODevice::WriteOnly) &&
                 file.write(pairs[i + 1].toUtf8() + '\n') > 0;
        }
    }
    void usbSerial(const QString &name, const QString &interface, const char *number,
                   const char *port)
    {
        attributes(interface, {"bInterfaceNumber", QString::fromLatin1(number)});
        attributes(interface + QLatin1Char('/') + name, {"port_number", QString::fromLatin1(port)});
        terminal(name, interface + QLatin1Char('/') + name);
    }
    void terminal(const QString &name, const QString &above)
    {
        const QString folder = above + QStringLiteral("/tty/") + name;
        ok = ok && QDir(root_.path()).mkpath(folder) &&
             QDir(root_.path()).mkpath(QStringLiteral("class/tty")) &&
             QFile::link(root_.filePath(above),
                         root_.filePath(folder + QStringLiteral("/device"))) &&
             QFile::link(root_.filePath(folder),
                         root_.filePath(QStringLiteral("class/tty/") + name));
    }

    QTemporaryDir root_;
};

class TestPortDiscovery : public QObject {
    Q_OBJECT
private slots:
    void ruleTakesOnlyPresentPorts_data();
    void ruleTakesOnlyPresentPorts();
    void eachPresentPortHasTheNumberThatOpensIt_data();
    void eachPresentPortHasTheNumberThatOpensIt();
    void stableNamesComeFromTheFolderOfLinks();
    void eachPortHasItsLinkFromTheFolder_data();
    void eachPortHasItsLinkFromTheFolder();
    void numbersReachDevicesThroughLinks_data();
    void numbersReachDevicesThroughLinks();
    void usbAttributesComeFromSysfs_data();
    void usbAttributesComeFromSysfs();
    void identityComesFromSysfs_data();
    void identityComesFromSysfs();
    void theSystemsListIsDescribed_data();
    void theSystemsListIsDescribed();
    void aPortListedThroughALink_data();
    void aPortListedThroughALink();
    void anOpenedDeviceIsFoundAgain_data();
    void anOpenedDeviceIsFoundAgain();
    void sessionNumberStaysWithItsDevice_data();
    void sessionNumberStaysWithItsDevice();
    void portListForOperatorsAndScripts();
    void namesFromOutsideArePrintedEscaped_data();
    void namesFromOutsideArePrintedEscaped();
    void detailsInBothLanguages_data();
    void detailsInBothLanguages();
    void terminalFollowsTheUsersLanguage_data();
    void terminalFollowsTheUsersLanguage();
    void englishWithoutTranslation_data();
    void englishWithoutTranslation();
    void everyTextOfTheDetailIsTranslated();
    void anErrorLooksAtThePortsOnce_data();
    void anErrorLooksAtThePortsOnce();
    void aNumberWithNothingThereNamesWhatItLookedFor_data();
    void aNumberWithNothingThereNamesWhatItLookedFor();
    void aRefusedTextListsThePortsOfOneLook_data();
    void aRefusedTextListsThePortsOfOneLook();
};

void TestPortDiscovery::ruleTakesOnlyPresentPorts_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("device");
    // Most PCs have /dev/ttyS0-3 nodes with no UART behind them: they are not present.
    QTest::newRow("nothing present: the first USB name, not a phantom ttyS0")
        << QStringList{} << 1 << ""
        << "/dev/ttyUSB0";
    QTest::newRow("a real UART on ttyS0") << QStringList{"/dev/ttyS0"} << 1 << ""
                                          << "/dev/ttyS0";
    QTest::newRow("USB before ACM before S")
        << QStringList{"/dev/ttyS1", "/dev/ttyACM1", "/dev/ttyUSB1"} << 2 << ""
        << "/dev/ttyUSB1";
    QTest::newRow("ACM before S") << QStringList{"/dev/ttyS1", "/dev/ttyACM1"} << 2 << ""
                                  << "/dev/ttyACM1";
    QTest::newRow("another number's device is not taken") << QStringList{"/dev/ttyUSB0"} << 2 << ""
                                                          << "/dev/ttyUSB1";
    QTest::newRow("a pattern names what it names, present or not")
        << QStringList{"/dev/ttyUSB0"} << 3 << "/tmp/units/port{n}"
        << "/tmp/units/port3";
    QTest::newRow("port 0 names nothing") << QStringList{"/dev/ttyUSB0"} << 0 << ""
                                          << "";
}

void TestPortDiscovery::ruleTakesOnlyPresentPorts()
{
    QFETCH(QStringList, present);
    QFETCH(int, number);
    QFETCH(QString, pattern);
    QFETCH(QString, device);
    QCOMPARE(portDevicePath(number, pattern, devices(present)), device);
}

void TestPortDiscovery::eachPresentPortHasTheNumberThatOpensIt_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("the rule") << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB3", "/dev/ttyS1"} << ""
                              << QList<int>{1, 4, 2};
    QTest::newRow("ttyACM0 behind ttyUSB0: no number opens it")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0"} << "" << QList<int>{1, 0};
    QTest::newRow("a pattern with {n}")
        << QStringList{"/dev/ttyUSB5", "/dev/ttyS0"} << "/dev/ttyUSB{n}" << QList<int>{5, 0};
    QTest::newRow("a fixed device: every number, the first is shown")
        << QStringList{"/dev/ttyACM2"} << "/dev/ttyACM2" << QList<int>{1};
}

void TestPortDiscovery::eachPresentPortHasTheNumberThatOpensIt()
{
    QFETCH(QStringList, present);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, numbers);
    QList<int> found;
    for (const NumberedPort &numbered : numberPorts(devices(present), pattern))
        found << numbered.number;
    QCOMPARE(found, numbers);
}

// A fake /dev: device files, and a by-id folder of links to them as udev makes it. A pattern
// may name a device through its link.
void TestPortDiscovery::stableNamesComeFromTheFolderOfLinks()
{
    QTemporaryDir root;
    QDir dev(root.path());
    QVERIFY(dev.mkpath(QStringLiteral("serial/by-id")));
    for (const char *name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
        QFile device(dev.filePath(QString::fromLatin1(name)));
        QVERIFY(device.open(QIODevice::WriteOnly));
    }
    const QString byId = dev.filePath(QStringLiteral("serial/by-id"));
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB1"),
                        byId + QStringLiteral("/usb-FTDI_FT232R_A12345-if00-port0")));
    QVERIFY(
        QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("/usb-Arduino-if00")));

    QCOMPARE(stableNameOf(dev.filePath(QStringLiteral("ttyUSB1")), byId),
             byId + QStringLiteral("/usb-FTDI_FT232R_A12345-if00-port0"));
    QCOMPARE(stableNameOf(dev.filePath(QStringLiteral("ttyACM0")), byId),
             byId + QStringLiteral("/usb-Arduino-if00"));
    QCOMPARE(stableNameOf(dev.filePath(QStringLiteral("ttyUSB0")), byId), QString());
    QCOMPARE(stableNameOf(dev.filePath(QStringLiteral("ttyUSB9")), byId), QString());
    QCOMPARE(stableNameOf(dev.filePath(QStringLiteral("ttyUSB0")), root.filePath("none")),
             QString());

    PresentPort adapter = port(dev.filePath(QStringLiteral("ttyUSB1")));
    adapter.stableName = stableNameOf(adapter.device, byId);
    const QList<NumberedPort> numbered =
        numberPorts({port(dev.filePath(QStringLiteral("ttyUSB0"))), adapter}, adapter.stableName);
    QCOMPARE(numbered[0].number, 0);
    QCOMPARE(numbered[1].number, 1);
}

namespace {

// A fake /dev for a few ports: ttyUSB0, ttyUSB1 and ttyACM0 as files, and a folder of links in
// it made from "NAME>TARGET" (the target a device of it, or a path that leads nowhere).
class FakeDev {
public:
    bool ok = true;

    explicit FakeDev(const QStringList &links)
    {
        ok = QDir(root_.path()).mkpath(QStringLiteral("links"));
        for (const char *name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
            QFile device(node(QString::fromLatin1(name)));
            ok = ok && device.open(QIODevice::WriteOnly);
        }
        for (const QString &link : links)
            ok = ok &&
                 QFile::link(node(link.section(QLatin1Char('>'), 1)),
                             folder() + QLatin1Char('/') + link.section(QLatin1Char('>'), 0, 0));
    }

    QString node(const QString &name) const { return root_.filePath(name); }
    QString folder() const { return root_.filePath(QStringLiteral("links")); }
    // The present ports: these devices of it, as the system lists them.
    QList<ListedPort> listed(const QStringList &names) const
    {
        QList<ListedPort> ports;
        for (const QString &name : names)
            ports << ListedPort{node(name), {}, {}, {}};
        return ports;
    }

private:
    QTemporaryDir root_;
};

} // namespace

// Every port of the system's list gets the link that leads to it from one reading of the folder
// of links: the first by name where several lead to it, none where none does.
void TestPortDiscovery::eachPortHasItsLinkFromTheFolder_data()
{
    QTest::addColumn<QStringList>("links");  // NAME>TARGET
    QTest::addColumn<QStringList>("listed"); // the devices the system lists
    QTest::addColumn<QStringList>("names");  // the link each one gets; "" none
    const QStringList three{"ttyUSB0", "ttyUSB1", "ttyACM0"};
    QTest::newRow("each adapter its own link")
        << QStringList{"usb-B>ttyUSB1", "usb-A>ttyUSB0", "usb-C>ttyACM0"} << three
        << QStringList{"usb-A", "usb-B", "usb-C"};
    QTest::newRow("two links to one adapter: the first by name")
        << QStringList{"usb-B-if00>ttyUSB0", "usb-A-if00>ttyUSB0"} << three
        << QStringList{"usb-A-if00", "", ""};
    QTest::newRow("links to a device not listed, and to nothing")
        << QStringList{"usb-A>ttyUSB0", "usb-gone>ttyUSB9"} << QStringList{"ttyUSB1", "ttyACM0"}
        << QStringList{"", ""};
    QTest::newRow("no links") << QStringList{} << three << QStringList{"", "", ""};
}

void TestPortDiscovery::eachPortHasItsLinkFromTheFolder()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, names);
    const FakeDev dev(links);
    QVERIFY(dev.ok);
    QStringList found;
    for (const PresentPort &port :
         describedPorts(dev.listed(listed), QStringLiteral("/nonexistent"), dev.folder()))
        found << (port.stableName.isEmpty()
                      ? QString()
                      : port.stableName.section(dev.folder() + QLatin1Char('/'), 1));
    QCOMPARE(found, names);
}

// A pattern may lead to each device through a link of its own ("{n}" in the link's name): each
// listed port gets the lowest number whose link leads to it.
void TestPortDiscovery::numbersReachDevicesThroughLinks_data()
{
    QTest::addColumn<QStringList>("links");  // NAME>TARGET, in the folder the pattern names
    QTest::addColumn<QStringList>("listed"); // the devices present
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("a link each") << QStringList{"port1>ttyUSB0", "port2>ttyUSB1"}
                                 << QStringList{"ttyUSB0", "ttyUSB1"} << QList<int>{1, 2};
    QTest::newRow("listed the other way round")
        << QStringList{"port1>ttyUSB0", "port2>ttyUSB1"} << QStringList{"ttyUSB1", "ttyUSB0"}
        << QList<int>{2, 1};
    QTest::newRow("two links to one device: the lower number; none to the other")
        << QStringList{"port7>ttyUSB0", "port3>ttyUSB0"} << QStringList{"ttyUSB0", "ttyUSB1"}
        << QList<int>{3, 0};
}

void TestPortDiscovery::numbersReachDevicesThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, listed);
    QFETCH(QList<int>, numbers);
    const FakeDev dev(links);
    QVERIFY(dev.ok);
    QList<PresentPort> present;
    for (const QString &name : listed)
        present << port(dev.node(name));
    QList<int> found;
    for (const NumberedPort &numbered :
         numberPorts(present, dev.folder() + QStringLiteral("/port{n}")))
        found << numbered.number;
    QCOMPARE(found, numbers);
}

// A fake sysfs as the kernel lays it out for a USB serial adapter (ttyUSB0: the terminal,
// its usb-serial port, the interface, the USB device with the ids), a CDC modem (ttyACM0:
// its interface) and a UART (ttyS0).
void TestPortDiscovery::usbAttributesComeFromSysfs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("fromQt");   // maker, product, serial as Qt found them
    QTest::addColumn<QStringList>("expected"); // maker, product, serial, vendor, product id
    QTest::newRow("FTDI adapter, nothing from Qt")
        << "/dev/ttyUSB0" << QStringList{"", "", ""}
        << QStringList{"FTDI", "FT232R USB UART", "A12345", "0403", "6001"};
    QTest::newRow("what Qt found is kept")
        << "/dev/ttyUSB0" << QStringList{"FTDI Ltd", "", "A12345"}
        << QStringList{"FTDI Ltd", "FT232R USB UART", "A12345", "0403", "6001"};
    QTest::newRow("CDC modem without a serial number")
        << "/dev/ttyACM0" << QStringList{"", "", ""}
        << QStringList{"Arduino", "Uno", "", "2341", "0043"};
    QTest::newRow("UART: nothing to add")
        << "/dev/ttyS0" << QStringList{"", "", ""} << QStringList{"", "", "", "", ""};
    QTest::newRow("no such terminal")
        << "/dev/ttyUSB7" << QStringList{"", "", ""} << QStringList{"", "", "", "", ""};
}

void TestPortDiscovery::usbAttributesComeFromSysfs()
{
    QFETCH(QString, device);
    QFETCH(QStringList, fromQt);
    QFETCH(QStringList, expected);
    FakeSysfs sys;
    QVERIFY(sys.ok);
    const PresentPort found =
        withUsbAttributes({device, {}, fromQt[0], fromQt[1], fromQt[2]}, sys.ttyClass());
    QCOMPARE(found.device, device);
    QCOMPARE((QStringList{found.manufacturer, found.product, found.serialNumber, found.vendorId,
                          found.productId}),
             expected);
}

namespace {

// "usb||0403|6001|A12345|1-1|00|0": kind, node, ids, serial number, socket, interface, port.
QString identityText(const DeviceIdentity &id)
{
    const QString kind = id.kind == DeviceIdentity::Kind::Usb    ? QStringLiteral("usb")
                         : id.kind == DeviceIdentity::Kind::Node ? QStringLiteral("node")
                                                                 : QStringLiteral("unknown");
    return QStringList{kind,
                       id.node,
                       id.vendorId,
                       id.productId,
                       id.serialNumber,
                       id.socket,
                       id.interfaceNumber,
                       id.portNumber}
        .join(QLatin1Char('|'));
}

// A present port as the identity table writes it:
//   "/dev/ttyUSB0 0403:6001 AAA 1-1"        a USB adapter: ids, serial number ("-": none),
//                                           socket; interface 00, port 0
//   "/dev/ttyUSB1 0403:6010 D 1-2 01:0"     the same with its interface and port number
//   "/dev/ttyUSB0 ?"                        on a USB device whose ids cannot be read
//   "/dev/ttyS0", "COM3"                    no USB device: the node (the COM name)
PresentPort identified(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    PresentPort port{words[0], {}, {}, {}, {}};
    if (words.size() == 1) {
        port.identity =
            DeviceIdentity::ofNode(comName(words[0]).isEmpty() ? words[0] : comName(words[0]));
        return port;
    }
    if (words[1] == QLatin1String("?"))
        return port; // no identity
    DeviceIdentity &id = port.identity;
    id.kind = DeviceIdentity::Kind::Usb;
    id.vendorId = port.vendorId = words[1].section(QLatin1Char(':'), 0, 0);
    id.productId = port.productId = words[1].section(QLatin1Char(':'), 1, 1);
    if (words[2] != QLatin1String("-"))
        id.serialNumber = port.serialNumber = words[2];
    id.socket = words[3];
    const QString place = words.value(4, QStringLiteral("00:0"));
    id.interfaceNumber = place.section(QLatin1Char(':'), 0, 0);
    id.portNumber = place.section(QLatin1Char(':'), 1, 1);
    port.manufacturer = QStringLiteral("Maker");
    port.product = QStringLiteral("Adapter");
    return port;
}

// The name the program opens a present port by: Windows opens "\\\\.\\COM3" for port 3, which
// the system lists as "COM3".
QString openedName(const PresentPort &port)
{
    const QString com = comName(port.device);
    return com.isEmpty() ? port.device : QStringLiteral("\\\\.\\") + com;
}

QList<PresentPort> identified(const QStringList &texts)
{
    QList<PresentPort> ports;
    for (const QString &text : texts)
        ports << identified(text);
    return ports;
}

} // namespace

// What finds a terminal's device again: read off sysfs alone.
void TestPortDiscovery::identityComesFromSysfs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("identity"); // kind, node, ids, serial, socket, interface, port
    QTest::newRow("usb-serial adapter") << "/dev/ttyUSB0"
                                        << "usb||0403|6001|A12345|1-1|00|0";
    QTest::newRow("first port of a dual adapter behind a hub")
        << "/dev/ttyUSB1"
        << "usb||0403|6010|FT2232|1-3.4|00|0";
    QTest::newRow("second port of a dual adapter") << "/dev/ttyUSB2"
                                                   << "usb||0403|6010|FT2232|1-3.4|01|0";
    QTest::newRow("USB ids that cannot be read: none") << "/dev/ttyUSB3"
                                                       << "unknown|||||||";
    QTest::newRow("CDC-ACM without a serial number") << "/dev/ttyACM0"
                                                     << "usb||2341|0043||1-2|00|";
    QTest::newRow("a UART: its node") << "/dev/ttyS0"
                                      << "node|/dev/ttyS0||||||";
    QTest::newRow("not a terminal sysfs knows: its node") << "/dev/pts/7"
                                                          << "node|/dev/pts/7||||||";
}

void TestPortDiscovery::identityComesFromSysfs()
{
    QFETCH(QString, device);
    QFETCH(QString, identity);
    FakeSysfs sys;
    QVERIFY(sys.ok);
    QCOMPARE(identityText(identityOf(device, sys.ttyClass())), identity);
}

// The list Qt gives (here: each terminal of the fake sysfs at a node of a fake /dev, one of them
// with what Qt found of it), described as the program describes the system's list: every port
// with its link, its maker and ids, and the identity that finds it again, so that a port number
// that opened it opens it again.
void TestPortDiscovery::theSystemsListIsDescribed_data()
{
    QTest::addColumn<QString>("name");          // the terminal
    QTest::addColumn<QStringList>("fromQt");    // maker, product, serial, vendor and product id
    QTest::addColumn<QString>("link");          // its link in the folder of links; empty: none
    QTest::addColumn<QStringList>("described"); // the same five as described
    QTest::addColumn<QString>("identity");      // as identityText writes it; "@": the fake /dev
    QTest::addColumn<bool>("foundAgain");
    const QStringList nothing{"", "", "", "", ""};
    QTest::newRow("an FTDI adapter, nothing from Qt")
        << "ttyUSB0" << nothing << "usb-FTDI_FT232R_USB_UART_A12345-if00-port0"
        << QStringList{"FTDI", "FT232R USB UART", "A12345", "0403", "6001"}
        << "usb||0403|6001|A12345|1-1|00|0" << true;
    const QStringList dual{"FTDI Ltd", "Dual RS232", "FT2232", "0403", "6010"};
    QTest::newRow("the second port of a dual adapter, as Qt found it")
        << "ttyUSB2" << dual << "usb-FTDI_Dual_RS232_FT2232-if01-port0" << dual
        << "usb||0403|6010|FT2232|1-3.4|01|0" << true;
    QTest::newRow("a CDC modem without a serial number")
        << "ttyACM0" << nothing << "usb-Arduino_Uno-if00"
        << QStringList{"Arduino", "Uno", "", "2341", "0043"} << "usb||2341|0043||1-2|00|" << true;
    QTest::newRow("USB ids that cannot be read")
        << "ttyUSB3" << nothing << "" << nothing << "unknown|||||||" << false;
    QTest::newRow("a UART on the board")
        << "ttyS0" << nothing << "" << nothing << "node|@/ttyS0||||||" << true;
}

void TestPortDiscovery::theSystemsListIsDescribed()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fromQt);
    QFETCH(QString, link);
    QFETCH(QStringList, described);
    QFETCH(QString, identity);
    QFETCH(bool, foundAgain);
    FakeSysfs sys;
    QVERIFY(sys.ok);
    QTemporaryDir dev;
    const QString byId = dev.filePath(QStringLiteral("serial/by-id"));
    QVERIFY(QDir().mkpath(byId));
    QList<ListedPort> listed;
    for (const char *terminal : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyACM0", "ttyS0"}) {
        const QString node = dev.filePath(QString::fromLatin1(terminal));
        QFile device(node);
        QVERIFY(device.open(QIODevice::WriteOnly));
        listed << ListedPort{node, {}, {}, {}};
        if (name == QLatin1String(terminal)) {
            listed.last() = {node, fromQt[0], fromQt[1], fromQt[2], fromQt[3], fromQt[4]};
            if (!link.isEmpty())
                QVERIFY(QFile::link(node, byId + QLatin1Char('/') + link));
        }
    }
    const QString device = dev.filePath(name);

    const QList<PresentPort> present = describedPorts(listed, sys.ttyClass(), byId);
    QCOMPARE(present.size(), listed.size());
    const auto found =
        std::find_if(present.begin(), present.end(),
                     [&device](const PresentPort &port) { return port.device == device; });
    QVERIFY(found != present.end());
    QCOMPARE(found->stableName, link.isEmpty() ? QString() : byId + QLatin1Char('/') + link);
    QCOMPARE((QStringList{found->manufacturer, found->product, found->serialNumber, found->vendorId,
                          found->productId}),
             described);
    QCOMPARE(identityText(found->identity), QString(identity).replace(u'@', dev.path()));
    // A port number that opened it opens it again, the list unchanged; never a device that
    // cannot be told from another.
    const OpenedDevice opened = openedDeviceOf(device, present, QStringLiteral("/nonexistent"));
    QCOMPARE(reopenedDevicePath(opened, present), foundAgain ? device : QString());
}

// Qt lists each port at its node. One listed through a link of another name is described as
// each of the two readings of sysfs describes it: its maker and ids from the terminal of the name
// listed, its identity from the terminal the link leads to.
void TestPortDiscovery::aPortListedThroughALink_data()
{
    QTest::addColumn<QString>("name");          // the name listed
    QTest::addColumn<QString>("node");          // the terminal it leads to
    QTest::addColumn<QStringList>("described"); // maker, product, serial, vendor and product id
    QTest::addColumn<QString>("identity");      // as identityText writes it; "@": the fake /dev
    const QStringList ftdi{"FTDI", "FT232R USB UART", "A12345", "0403", "6001"};
    const QString ftdiIdentity = QStringLiteral("usb||0403|6001|A12345|1-1|00|0");
    QTest::newRow("its own name") << "ttyUSB0"
                                  << "ttyUSB0" << ftdi << ftdiIdentity;
    QTest::newRow("a UART's name, leading to an adapter")
        << "ttyS0"
        << "ttyUSB0" << QStringList{"", "", "", "", ""} << ftdiIdentity;
    QTest::newRow("an adapter's name, leading to a UART")
        << "ttyUSB0"
        << "ttyS0" << ftdi << "node|@/nodes/ttyS0||||||";
}

void TestPortDiscovery::aPortListedThroughALink()
{
    QFETCH(QString, name);
    QFETCH(QString, node);
    QFETCH(QStringList, described);
    QFETCH(QString, identity);
    FakeSysfs sys;
    QVERIFY(sys.ok);
    QTemporaryDir dev;
    QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("nodes")) &&
            QDir(dev.path()).mkpath(QStringLiteral("links")));
    QFile device(dev.filePath(QStringLiteral("nodes/") + node));
    QVERIFY(device.open(QIODevice::WriteOnly));
    const QString listed = dev.filePath(QStringLiteral("links/") + name);
    QVERIFY(QFile::link(device.fileName(), listed));
    const QList<PresentPort> present =
        describedPorts({ListedPort{listed, {}, {}, {}}}, sys.ttyClass(), dev.path());
    QCOMPARE(present.size(), 1);
    const PresentPort &found = present[0];
    QCOMPARE(found.device, listed);
    QCOMPARE((QStringList{found.manufacturer, found.product, found.serialNumber, found.vendorId,
                          found.productId}),
             described);
    QCOMPARE(identityText(found.identity), QString(identity).replace(u'@', dev.path()));
}

// Once a port number has opened a device, it opens only a device with the same identity,
// wherever that is plugged in now; while none is present, the device is missing (empty) and
// nothing is opened in its place.
void TestPortDiscovery::anOpenedDeviceIsFoundAgain_data()
{
    QTest::addColumn<QString>("opened");      // the port it opened
    QTest::addColumn<QStringList>("others");  // the other ports present then
    QTest::addColumn<QStringList>("present"); // the ports present now
    QTest::addColumn<QString>("device");
    const QString aaa = QStringLiteral("/dev/ttyUSB0 0403:6001 AAA 1-1");
    QTest::newRow("back at its node") << aaa << QStringList{} << QStringList{aaa} << "/dev/ttyUSB0";
    QTest::newRow("gone: missing, not the UART the rule would fall through to")
        << aaa << QStringList{} << QStringList{"/dev/ttyS0"} << "";
    QTest::newRow("another make at its node: missing")
        << aaa << QStringList{} << QStringList{"/dev/ttyUSB0 1a86:7523 - 1-1"} << "";
    // A CH340 pulled out and a CH341 of the same vendor put into its socket, neither with a
    // serial number.
    QTest::newRow("no serial number: another product of its vendor in its socket: missing")
        << "/dev/ttyUSB0 1a86:7523 - 1-1" << QStringList{}
        << QStringList{"/dev/ttyUSB0 1a86:5523 - 1-1"} << "";
    QTest::newRow("the same make, another serial number, at its node: missing")
        << aaa << QStringList{} << QStringList{"/dev/ttyUSB0 0403:6001 BBB 1-1"} << "";
    QTest::newRow("back as ttyUSB1 in another socket, another adapter at its node")
        << aaa << QStringList{}
        << QStringList{"/dev/ttyUSB0 0403:6001 BBB 1-1", "/dev/ttyUSB1 0403:6001 AAA 1-2"}
        << "/dev/ttyUSB1";
    const QString plain = QStringLiteral("/dev/ttyUSB0 067b:2303 - 1-1");
    const QString twin = QStringLiteral("/dev/ttyUSB1 067b:2303 - 1-2");
    QTest::newRow("no serial number: its twin in another socket is not it")
        << plain << QStringList{twin} << QStringList{twin} << "";
    QTest::newRow("no serial number: back in its own socket, at another node")
        << plain << QStringList{twin} << QStringList{twin, "/dev/ttyUSB2 067b:2303 - 1-1"}
        << "/dev/ttyUSB2";
    QTest::newRow("no serial number: alone, but in another socket")
        << plain << QStringList{} << QStringList{"/dev/ttyUSB0 067b:2303 - 1-3"} << "";
    // The ports of one device share its serial number and socket; the interface tells them
    // apart, or, on one interface, the port's number.
    const QString dualA = QStringLiteral("/dev/ttyUSB0 0403:6010 D 1-1 00:0");
    QTest::newRow("two ports of one device: the first back as the second node")
        << dualA << QStringList{"/dev/ttyUSB1 0403:6010 D 1-1 01:0"}
        << QStringList{"/dev/ttyUSB0 0403:6010 D 1-1 01:0", "/dev/ttyUSB1 0403:6010 D 1-1 00:0"}
        << "/dev/ttyUSB1";
    QTest::newRow("two ports of one device: only the other port present")
        << dualA << QStringList{"/dev/ttyUSB1 0403:6010 D 1-1 01:0"}
        << QStringList{"/dev/ttyUSB0 0403:6010 D 1-1 01:0"} << "";
    QTest::newRow("two ports on one interface: the port's number")
        << "/dev/ttyUSB0 10c4:ea71 Q 1-1 00:1" << QStringList{"/dev/ttyUSB1 10c4:ea71 Q 1-1 00:0"}
        << QStringList{"/dev/ttyUSB0 10c4:ea71 Q 1-1 00:0"} << "";
    // Clones that carry one serial number: two devices present at once with it are told apart
    // by their sockets only.
    const QString cloneA = QStringLiteral("/dev/ttyUSB0 1a86:7523 0001 1-1");
    const QString cloneB = QStringLiteral("/dev/ttyUSB1 1a86:7523 0001 1-2");
    QTest::newRow("clones present together: the other clone alone is not it")
        << cloneA << QStringList{cloneB} << QStringList{"/dev/ttyUSB0 1a86:7523 0001 1-2"} << "";
    QTest::newRow("clones present together: back in its socket")
        << cloneA << QStringList{cloneB}
        << QStringList{"/dev/ttyUSB0 1a86:7523 0001 1-2", "/dev/ttyUSB1 1a86:7523 0001 1-1"}
        << "/dev/ttyUSB1";
    QTest::newRow("a clone plugged in later: the socket decides")
        << cloneA << QStringList{}
        << QStringList{"/dev/ttyUSB0 1a86:7523 0001 1-2", "/dev/ttyUSB1 1a86:7523 0001 1-1"}
        << "/dev/ttyUSB1";
    QTest::newRow("a clone plugged in later, it in another socket: missing")
        << cloneA << QStringList{}
        << QStringList{"/dev/ttyUSB0 1a86:7523 0001 1-2", "/dev/ttyUSB1 1a86:7523 0001 1-3"} << "";
    QTest::newRow("a UART: its node")
        << "/dev/ttyS0" << QStringList{} << QStringList{"/dev/ttyUSB0 0403:6001 A1 1-1"}
        << "/dev/ttyS0";
    QTest::newRow("ids that cannot be read: never opened again")
        << "/dev/ttyUSB0 ?" << QStringList{} << QStringList{"/dev/ttyUSB0 ?"} << "";
    // Windows: the COM name is the identity, whether the system lists the port or not.
    QTest::newRow("Windows: its COM port")
        << "COM3" << QStringList{} << QStringList{"COM3"} << "\\\\.\\COM3";
    QTest::newRow("Windows: not listed")
        << "COM3" << QStringList{} << QStringList{"COM4"} << "\\\\.\\COM3";
}

void TestPortDiscovery::anOpenedDeviceIsFoundAgain()
{
    QFETCH(QString, opened);
    QFETCH(QStringList, others);
    QFETCH(QStringList, present);
    QFETCH(QString, device);
    const PresentPort was = identified(opened);
    const QString openedAs = openedName(was);
    const OpenedDevice remembered =
        openedDeviceOf(openedAs, identified(others) << was, QStringLiteral("/nonexistent"));
    QCOMPARE(remembered.device, openedAs);
    QCOMPARE(remembered.identity, was.identity);
    QCOMPARE(reopenedDevicePath(remembered, identified(present)), device);
}

// The session's number goes with its device in every list, and to nothing else; the other
// ports keep the rule's numbers.
void TestPortDiscovery::sessionNumberStaysWithItsDevice_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("present"); // "number=port" as the rule numbers them
    QTest::addColumn<QStringList>("listed");  // the numbers the list shows, in order
    QTest::newRow("gone: nothing has its number")
        << 1 << "/dev/ttyUSB0 0403:6001 AAA 1-1"
        << QStringList{"1=/dev/ttyUSB0 1a86:7523 - 1-1", "2=/dev/ttyUSB1 0403:6001 BBB 1-2"}
        << QStringList{"0", "2"};
    QTest::newRow("back at another node: its number there")
        << 1 << "/dev/ttyUSB0 0403:6001 AAA 1-1"
        << QStringList{"1=/dev/ttyUSB0 0403:6001 BBB 1-1", "2=/dev/ttyUSB1 0403:6001 AAA 1-2"}
        << QStringList{"0", "1"};
    QTest::newRow("no serial number, its twin stays port 2")
        << 1 << "/dev/ttyUSB0 067b:2303 - 1-1" << QStringList{"2=/dev/ttyUSB1 067b:2303 - 1-2"}
        << QStringList{"2"};
    QTest::newRow("Windows: COM3 stays port 3")
        << 3 << "COM3" << QStringList{"0=COM1", "0=COM3"} << QStringList{"0", "3"};
}

void TestPortDiscovery::sessionNumberStaysWithItsDevice()
{
    QFETCH(int, number);
    QFETCH(QString, opened);
    QFETCH(QStringList, present);
    QFETCH(QStringList, listed);
    const PresentPort was = identified(opened);
    const OpenedDevice remembered =
        openedDeviceOf(openedName(was), {was}, QStringLiteral("/nonexistent"));
    QList<PresentPort> ports;
    QList<NumberedPort> numbered;
    for (const QString &entry : present) {
        ports << identified(entry.section(QLatin1Char('='), 1));
        numbered << NumberedPort{entry.section(QLatin1Char('='), 0, 0).toInt(), ports.last()};
    }
    keepSessionNumber(numbered, number, remembered, ports);
    QStringList numbers;
    for (const NumberedPort &port : numbered)
        numbers << QString::number(port.number);
    QCOMPARE(numbers, listed);
}

void TestPortDiscovery::portListForOperatorsAndScripts()
{
    const QList<PresentPort> present{port(QStringLiteral("/dev/ttyUSB0")), Ftdi};
    QCOMPARE(portListText(present, {}),
             QStringLiteral(
                 "Serial ports present (port number = device, maker and product, serial number):\n"
                 "1 = /dev/ttyUSB0\n"
                 "2 = /dev/ttyUSB1, FTDI FT232R, serial A12345\n"
                 "    /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0\n"));
    QCOMPARE(portListText({}, {}), QStringLiteral("No serial port is present.\n"));

    const QJsonArray ports = QJsonDocument::fromJson(portListJson(present, {}).toUtf8()).array();
    QCOMPARE(ports.size(), 2);
    const QJsonObject ftdi = ports[1].toObject();
    QCOMPARE(ftdi[QStringLiteral("number")].toInt(), 2);
    QCOMPARE(ftdi[QStringLiteral("device")].toString(), Ftdi.device);
    QCOMPARE(ftdi[QStringLiteral("stableName")].toString(), Ftdi.stableName);
    QCOMPARE(ftdi[QStringLiteral("manufacturer")].toString(), QStringLiteral("FTDI"));
    QCOMPARE(ftdi[QStringLiteral("product")].toString(), QStringLiteral("FT232R"));
    QCOMPARE(ftdi[QStringLiteral("serialNumber")].toString(), QStringLiteral("A12345"));
    // A port that no number opens has no number.
    const QJsonArray shadowed =
        QJsonDocument::fromJson(
            portListJson(
                {port(QStringLiteral("/dev/ttyUSB0")), port(QStringLiteral("/dev/ttyACM0"))}, {})
                .toUtf8())
            .array();
    QVERIFY(shadowed[1].toObject()[QStringLiteral("number")].isNull());
    QCOMPARE(QJsonDocument::fromJson(portListJson({}, {}).toUtf8()).array().size(), 0);
}

void TestPortDiscovery::detailsInBothLanguages_data()
{
    namespace d = texts::detail;
    QTest::addColumn<SerialError>("error");
    QTest::addColumn<QStringList>("english");
    QTest::addColumn<QStringList>("persian");
    const QList<NumberedPort> present{{2, Ftdi}};
    const QString presentEnglish =
        QStringLiteral("present: 2 = /dev/ttyUSB1, FTDI FT232R, serial A12345");
    const QString presentPersian = d::present() +
                                   QStringLiteral("\u20662 = /dev/ttyUSB1, FTDI FT232R\u2069، ") +
                                   d::serialNumber() + QStringLiteral(" \u2066A12345\u2069");

    SerialError missing{SerialError::Cause::DeviceNotFound,
                        QStringLiteral("/dev/ttyUSB0"),
                        QStringLiteral("No such file or directory"),
                        {},
                        {},
                        present};
    QTest::newRow("no device")
        << missing
        << QStringList{"/dev/ttyUSB0", "No such file or directory",
                       "Check that the unit is plugged in and that the port number is right "
                       "(cid-setup --list-ports; see --port-pattern).",
                       presentEnglish}
        << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                       d::deviceNotFound() + " (\u2066No such file or directory\u2069).",
                       d::deviceNotFoundFix(), presentPersian};

    // Port 9 looked for three devices, and none is there.
    SerialError nowhere{SerialError::Cause::DeviceNotFound,
                        QStringLiteral("/dev/ttyUSB8"),
                        QStringLiteral("No such device."),
                        {},
                        {},
                        {},
                        {},
                        {QStringLiteral("/dev/ttyUSB8"), QStringLiteral("/dev/ttyACM8"),
                         QStringLiteral("/dev/ttyS8")}};
    QTest::newRow("none of the devices a number looks for")
        << nowhere
        << QStringList{"looked for: /dev/ttyUSB8, /dev/ttyACM8, /dev/ttyS8", "No such device.",
                       "Check that the unit is plugged in and that the port number is right "
                       "(cid-setup --list-ports; see --port-pattern).",
                       "present: no serial port"}
        << QStringList{d::lookedFor() + "\u2066/dev/ttyUSB8, /dev/ttyACM8, /dev/ttyS8\u2069",
                       d::deviceNotFound() + " (\u2066No such device.\u2069).",
                       d::deviceNotFoundFix(), d::nonePresent()};

    // The adapter a port number opened, waited for by its serial number or by its socket.
    SerialError gone{SerialError::Cause::DeviceMissing,
                     QStringLiteral("/dev/ttyUSB0"),
                     QStringLiteral("The device this port number opened is not present."),
                     {},
                     {},
                     present,
                     {QStringLiteral("FTDI FT232R"), QStringLiteral("A12345"), {}}};
    QTest::newRow("the adapter it opened is missing")
        << gone
        << QStringList{"/dev/ttyUSB0",
                       "The adapter this port number opened is not plugged in: FTDI FT232R, "
                       "serial A12345.",
                       "Plug that adapter in again, then retry; no other device is opened in its "
                       "place.",
                       presentEnglish}
        << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                       QString::fromUtf8("مبدلي که اين شماره پورت باز کرده بود وصل نيست: "
                                         "\u2066FTDI FT232R\u2069، سريال \u2066A12345\u2069."),
                       QString::fromUtf8("همان مبدل را دوباره وصل کنيد و مجدد سعي کنيد؛ دستگاه "
                                         "ديگري به جاي آن باز نمي شود."),
                       presentPersian};
    gone.awaited = {{}, {}, QStringLiteral("1-1.2")};
    gone.present = {};
    QTest::newRow("the adapter it opened is missing from its socket")
        << gone
        << QStringList{"/dev/ttyUSB0",
                       "The adapter this port number opened is not plugged in: USB adapter in "
                       "USB socket 1-1.2.",
                       "Plug that adapter into the same USB socket again, then retry; no other "
                       "device is opened in its place.",
                       "present: no serial port"}
        << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                       QString::fromUtf8("مبدلي که اين شماره پورت باز کرده بود وصل نيست: "
                                         "\u2066مبدل USB\u2069 در سوکت USB \u20661-1.2\u2069."),
                       QString::fromUtf8("همان مبدل را دوباره به همان سوکت USB وصل کنيد و مجدد "
                                         "سعي کنيد؛ دستگاه ديگري به جاي آن باز نمي شود."),
                       d::nonePresent()};

    SerialError text = notAPortNumberError(QStringLiteral("abc"));
    QTest::newRow("not a port number, nothing present")
        << text
        << QStringList{"\"abc\" is not a port number: ports run from 1 to 255.",
                       "present: no serial port"}
        << QStringList{d::notAPortNumber().arg("\u2066abc\u2069"), d::nonePresent()};

    SerialError forbidden{SerialError::Cause::Permission,
                          QStringLiteral("/dev/ttyUSB0"),
                          QStringLiteral("Permission denied"),
                          QStringLiteral("uucp"),
                          {},
                          {}};
    QTest::newRow("permission")
        << forbidden
        << QStringList{"/dev/ttyUSB0", "Permission denied",
                       "This user may not open the device: add the user to the group that owns "
                       "it (sudo usermod -aG uucp $USER) and log in again.",
                       "present: no serial port"}
        << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                       d::permission() + " (\u2066Permission denied\u2069).",
                       d::permissionFix().arg("uucp") + " \u2066sudo usermod -aG uucp $USER\u2069",
                       d::nonePresent()};

    SerialError busy{SerialError::Cause::Busy,
                     QStringLiteral("/dev/ttyUSB0"),
                     QStringLiteral("Device or resource busy"),
                     {},
                     {},
                     {}};
    QTest::newRow("busy") << busy
                          << QStringList{"/dev/ttyUSB0", "Device or resource busy",
                                         "Another program holds the port: close it and try again."}
                          << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                                         d::busy() + " (\u2066Device or resource busy\u2069).",
                                         d::busyFix()};

    // The ports present then: is it back, under another number?
    SerialError lost{SerialError::Cause::LinkLost,
                     QStringLiteral("/dev/ttyUSB0"),
                     QStringLiteral("Input/output error"),
                     {},
                     {},
                     present};
    QTest::newRow("link lost") << lost
                               << QStringList{"/dev/ttyUSB0",
                                              "The unit went away (Input/output error).",
                                              "Check the cable and plug the unit in again.",
                                              presentEnglish}
                               << QStringList{d::device() + "\u2066/dev/ttyUSB0\u2069",
                                              d::linkLost() + " (\u2066Input/output error\u2069).",
                                              d::linkLostFix(), presentPersian};
}

void TestPortDiscovery::detailsInBothLanguages()
{
    QFETCH(SerialError, error);
    QFETCH(QStringList, english);
    QFETCH(QStringList, persian);
    QCOMPARE(error.detail().split(QLatin1Char('\n')), english);
    QCOMPARE(persianDetail(error).split(QLatin1Char('\n')), persian);
    // What the operator can type (a command, an option) is in both.
    static const QRegularExpression Typed(
        QStringLiteral("cid-setup --[a-z-]+|--[a-z-]+|sudo [^)]+"));
    for (const QString &line : english) {
        for (const QRegularExpressionMatch &typed : Typed.globalMatch(line))
            QVERIFY2(persianDetail(error).contains(typed.captured()), qPrintable(typed.captured()));
    }
    // The Persian detail is Persian: no English sentence of the terminal's is left in it.
    for (const QString &line : english) {
        if (line.contains(QLatin1Char(' ')) && !line.startsWith(QLatin1String("/dev")) &&
            line != error.reason)
            QVERIFY2(!persianDetail(error).contains(line), qPrintable(line));
    }
}

// The terminal's language: the first that LANGUAGE lists and the program has a translation for
// (English among them; an empty entry is skipped), else the locale's. In Persian each path and
// command stands where it can be copied alone: without the isolates the windows keep, with no
// right-to-left word after it on its line.
void TestPortDiscovery::terminalFollowsTheUsersLanguage_data()
{
    QTest::addColumn<QByteArray>("language"); // LANGUAGE; null: unset
    QTest::addColumn<QByteArray>("lang");     // LANG; null: unset
    QTest::addColumn<bool>("persian");
    QTest::newRow("Persian") << QByteArray() << QByteArray("fa_IR.UTF-8") << true;
    QTest::newRow("English") << QByteArray() << QByteArray("en_US.UTF-8") << false;
    QTest::newRow("C") << QByteArray() << QByteArray("C") << false;
    QTest::newRow("unset") << QByteArray() << QByteArray() << false;
    QTest::newRow("LANGUAGE fa") << QByteArray("fa") << QByteArray("C") << true;
    QTest::newRow("LANGUAGE with an empty entry first")
        << QByteArray(":fa") << QByteArray("C") << true;
    QTest::newRow("LANGUAGE fa, then en") << QByteArray("fa:en") << QByteArray() << true;
    QTest::newRow("LANGUAGE: none for de, then fa") << QByteArray("de:fa") << QByteArray() << true;
    QTest::newRow("LANGUAGE en before fa") << QByteArray("en:fa") << QByteArray() << false;
    QTest::newRow("LANGUAGE lists none with a translation")
        << QByteArray("de") << QByteArray("fa_IR.UTF-8") << false;
    QTest::newRow("LANGUAGE empty") << QByteArray("") << QByteArray("fa_IR.UTF-8") << true;
}

void TestPortDiscovery::terminalFollowsTheUsersLanguage()
{
    namespace d = texts::detail;
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lang);
    QFETCH(bool, persian);
    for (const char *variable : {"LC_ALL", "LC_MESSAGES"})
        qunsetenv(variable);
    for (const auto &[variable, value] :
         {std::pair{"LANGUAGE", language}, std::pair{"LANG", lang}}) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    }
    SerialError error{SerialError::Cause::DeviceNotFound,
                      QStringLiteral("/dev/ttyUSB0"),
                      QStringLiteral("No such file or directory"),
                      {},
                      {},
                      {{2, Ftdi}, {3, port(QStringLiteral("/dev/ttyACM0"))}}};
    const QString shown = terminalDetail(error);
    qunsetenv("LANGUAGE");
    qunsetenv("LANG");
    if (!persian) {
        QCOMPARE(shown, error.detail());
        return;
    }
    QCOMPARE(shown.split(QLatin1Char('\n')),
             (QStringList{d::device() + "/dev/ttyUSB0",
                          d::deviceNotFound() + " (No such file or directory).",
                          QString(d::deviceNotFoundFix()).remove(u'\u2066').remove(u'\u2069'),
                          d::present().trimmed(), "2 = /dev/ttyUSB1, FTDI FT232R, serial A12345",
                          "3 = /dev/ttyACM0"}));
    static const QRegularExpression PathOrCommand(QStringLiteral("(/dev/|cid-setup )\\S*"));
    static const QRegularExpression RightToLeft(QStringLiteral("[\\x{0600}-\\x{06ff}]"));
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        for (const QRegularExpressionMatch &piece : PathOrCommand.globalMatch(line))
            QVERIFY2(!line.mid(piece.capturedEnd()).contains(RightToLeft), qPrintable(line));
        for (const QChar c : line)
            QVERIFY2(c < u'\u2066' || c > u'\u2069', qPrintable(line));
    }
}

// Without a translation for the language (none loaded, or none for German), the detail is the
// English source texts.
void TestPortDiscovery::englishWithoutTranslation_data()
{
    detailsInBothLanguages_data();
}

void TestPortDiscovery::englishWithoutTranslation()
{
    QFETCH(SerialError, error);
    QFETCH(QStringList, english);
    const QTranslator nothingLoaded;
    QCOMPARE(error.detail(&nothingLoaded).split(QLatin1Char('\n')), english);
    qputenv("LANGUAGE", "de_DE.UTF-8");
    const QString german = terminalDetail(error);
    qunsetenv("LANGUAGE");
    QCOMPARE(german.split(QLatin1Char('\n')), english);
}

// The detail asks the translation for each of its texts, and the Persian one has them all:
// for every cause, with and without a reason, a device and ports present (with and without a
// serial number) or none.
void TestPortDiscovery::everyTextOfTheDetailIsTranslated()
{
    AskingPersian persian;
    QVERIFY(persian.load());
    const QList<NumberedPort> present{{1, port(QStringLiteral("/dev/ttyACM0"))}, {2, Ftdi}};
    // The device a port number waits for: known by its serial number, by its socket, or by
    // neither, with or without a name.
    const QList<SerialError::Awaited> awaited{
        {QStringLiteral("FTDI FT232R"), QStringLiteral("A12345"), {}},
        {{}, {}, QStringLiteral("1-1.2")},
        {}};
    for (int cause = 0; cause <= int(SerialError::Cause::DeviceUnknown); ++cause) {
        for (const QString &reason : {QString(), QStringLiteral("Input/output error")}) {
            for (const QList<NumberedPort> &ports : {QList<NumberedPort>(), present}) {
                for (const SerialError::Awaited &device : awaited) {
                    SerialError error{SerialError::Cause(cause),
                                      QStringLiteral("/dev/ttyUSB0"),
                                      reason,
                                      {},
                                      QStringLiteral("abc"),
                                      ports,
                                      device};
                    const int before = persian.asked;
                    const QStringList lines = error.detail(&persian).split(QLatin1Char('\n'));
                    // Each line holds a text of its own at least.
                    QVERIFY2(persian.asked - before >= lines.size(),
                             qPrintable(lines.join(QLatin1Char('\n'))));
                }
            }
        }
    }
    QVERIFY2(persian.untranslated.isEmpty(), qPrintable(persian.untranslated.join(u'\n')));
}

// An error names the device and the ports present from one look at the system's ports (a scan
// of them), so the two agree even when a port comes or goes meanwhile.
void TestPortDiscovery::anErrorLooksAtThePortsOnce_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("device");
    QTest::newRow("settings refused") << "settings"
                                      << ""
                                      << "/dev/ttyACM0";
    QTest::newRow("write to a closed port") << "write"
                                            << ""
                                            << "/dev/ttyACM0";
    QTest::newRow("no such port number") << "port 0"
                                         << ""
                                         << "";
    QTest::newRow("a pattern names the device") << "settings"
                                                << "/dev/ttyACM{n}"
                                                << "/dev/ttyACM1";
}

void TestPortDiscovery::anErrorLooksAtThePortsOnce()
{
    QFETCH(QString, failure);
    QFETCH(QString, pattern);
    QFETCH(QString, device);
    SerialLink link;
    link.setPortPattern(pattern);
    int looks = 0;
    // The adapter is there at the first look only.
    link.setPortSource([&looks] {
        return ++looks == 1 ? devices({QStringLiteral("/dev/ttyACM0")}) : QList<PresentPort>();
    });
    if (failure == QLatin1String("settings"))
        QVERIFY(!link.setSettings(QStringLiteral("fast")));
    else if (failure == QLatin1String("write"))
        QVERIFY(!link.Output(QStringLiteral("1")));
    else
        QVERIFY(!link.setCommPort(0));
    const SerialError error = link.lastError();
    QCOMPARE(looks, 1);
    QCOMPARE(error.device, device);
    QCOMPARE(error.present.size(), 1);
    QCOMPARE(error.present[0].port.device, QStringLiteral("/dev/ttyACM0"));
}

// Any USB device chooses its own name, maker, product and serial number (and with them its link
// in /dev/serial/by-id): what is printed or shown of them carries no control character a
// terminal would act on, and no directional control or line separator that would turn the order
// of what the operator reads; each reads as an escape. The windows' own isolates stay as many as
// for a name without them. The JSON keeps the exact text, escaped its way.
void TestPortDiscovery::namesFromOutsideArePrintedEscaped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("escaped");
    // Clears the screen, rings, moves back over the line, and a C1 control sequence introducer.
    const QString controls = QStringLiteral("x\x1b[2J\x07\r\b\u009b31m");
    const QString controlsShown = QStringLiteral("x\\x1b[2J\\x07\\x0d\\x08\\x9b31m");
    // A right-to-left override, a line and a paragraph separator, the isolates, the marks.
    const QString directional =
        QStringLiteral("y\u202e1 = \u2028\u2029\u2066\u2067\u2068\u2069\u200e\u200f\u061c");
    const QString directionalShown = QStringLiteral(
        "y\\u202e1 = \\u2028\\u2029\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c");
    for (const char *field : {"device", "stableName", "manufacturer", "product", "serialNumber"}) {
        QTest::addRow("%s, control characters", field) << field << controls << controlsShown;
        QTest::addRow("%s, directional controls", field)
            << field << directional << directionalShown;
    }
}

void TestPortDiscovery::namesFromOutsideArePrintedEscaped()
{
    QFETCH(QString, field);
    QFETCH(QString, hostile);
    QFETCH(QString, escaped);
    const auto named = [&field](const QString &appended) {
        PresentPort bad = Ftdi;
        QString *target = field == QLatin1String("device")         ? &bad.device
                          : field == QLatin1String("stableName")   ? &bad.stableName
                          : field == QLatin1String("manufacturer") ? &bad.manufacturer
                          : field == QLatin1String("product")      ? &bad.product
                                                                   : &bad.serialNumber;
        target->append(appended);
        return bad;
    };
    // The list; the detail with the port present, and the one that awaits it as the adapter a
    // port number opened (named as the program names it then), each in English, in Persian on
    // a terminal and in the window.
    const auto shownOf = [](const PresentPort &bad) {
        SerialError error;
        error.device = bad.device;
        error.present = numberPorts({bad}, {});
        SerialError missing;
        missing.cause = SerialError::Cause::DeviceMissing;
        missing.device = bad.device;
        missing.awaited = {openedDeviceOf(bad.device, {bad}, QStringLiteral("/nonexistent")).name,
                           bad.serialNumber,
                           {}};
        QStringList shown{portListText({bad}, {})};
        for (const SerialError &each : {error, missing}) {
            qputenv("LANGUAGE", "fa");
            const QString persianTerminal = terminalDetail(each);
            qunsetenv("LANGUAGE");
            shown << each.detail() << persianTerminal << persianDetail(each);
        }
        return shown;
    };
    const PresentPort bad = named(hostile);
    const QStringList shown = shownOf(bad);
    const QStringList plain = shownOf(named(QStringLiteral("z")));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString &text = shown[i];
        const bool window = i % 3 == 0 && i > 0; // the Persian details in the window
        for (const QChar c : text) {
            QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control,
                     qPrintable(QStringLiteral("U+%1 in: %2").arg(c.unicode(), 4, 16).arg(text)));
            // The window's detail keeps its own isolates, and only those.
            const bool ours = window && (c == u'\u2066' || c == u'\u2069');
            QVERIFY2(ours || !isDirectionalControl(c.unicode()),
                     qPrintable(QStringLiteral("U+%1 in: %2").arg(c.unicode(), 4, 16).arg(text)));
        }
        QCOMPARE(text.count(u'\u2066'), plain[i].count(u'\u2066'));
        QCOMPARE(text.count(u'\u2069'), plain[i].count(u'\u2069'));
        if (field != QLatin1String("stableName") || i == 0) // the list alone names the link
            QVERIFY2(text.contains(escaped), qPrintable(text));
    }
    const QString json = portListJson({bad}, {});
    for (const QChar c : json)
        QVERIFY2(!isDirectionalControl(c.unicode()) && (c == QLatin1Char('\n') || c >= u' '),
                 qPrintable(json));
    const QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8()).array()[0].toObject();
    const QJsonObject ftdi =
        QJsonDocument::fromJson(portListJson({Ftdi}, {}).toUtf8()).array()[0].toObject();
    QCOMPARE(parsed[field].toString(), ftdi[field].toString() + hostile); // exactly
}

// Port 9 with nothing there: the rule looked for three devices, and the message names all three,
// not only the first. A pattern names one device, and the message that one.
void TestPortDiscovery::aNumberWithNothingThereNamesWhatItLookedFor_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("named"); // the detail's first line
    const QString all = QStringLiteral("looked for: /dev/ttyUSB8, /dev/ttyACM8, /dev/ttyS8");
    QTest::newRow("nothing present") << QStringList{} << "" << all;
    QTest::newRow("other numbers' devices present")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"} << "" << all;
    QTest::newRow("a pattern") << QStringList{} << "/nothing-here/port{n}"
                               << "/nothing-here/port9";
}

void TestPortDiscovery::aNumberWithNothingThereNamesWhatItLookedFor()
{
    QFETCH(QStringList, present);
    QFETCH(QString, pattern);
    QFETCH(QString, named);
    SerialLink link;
    link.setPortPattern(pattern);
    link.setPortSource([present] { return devices(present); });
    QVERIFY(link.setCommPort(9));
    QVERIFY(!link.setPortOpen(true));
    const SerialError error = link.lastError();
    QCOMPARE(error.cause, SerialError::Cause::DeviceNotFound);
    QCOMPARE(error.detail().section(QLatin1Char('\n'), 0, 0), named);
    qputenv("LANGUAGE", "fa");
    const QString persian = terminalDetail(error);
    qunsetenv("LANGUAGE");
    QVERIFY2(persian.section(QLatin1Char('\n'), 0, 0).endsWith(named.section(QLatin1Char(' '), 2)),
             qPrintable(persian));
}

// The port dialog's OK and the headless mode with a text that names no port: the link refuses
// port 0 (and looks at the ports present to say so; a text without a number reads as 0), and is
// not asked for a number beyond 0 to 255; the operator is then told, with the ports of that one
// look, or of a look of its own, never those an earlier refusal saw. Each look here finds
// another adapter.
void TestPortDiscovery::aRefusedTextListsThePortsOfOneLook_data()
{
    QTest::addColumn<QStringList>("texts"); // typed one after another, each refused
    QTest::newRow("port 0") << QStringList{"0"};
    QTest::newRow("no number") << QStringList{"usb"};
    QTest::newRow("beyond 255") << QStringList{"300"};
    QTest::newRow("port 0, then beyond 255") << QStringList{"0", "256"};
    QTest::newRow("beyond 255, then COM0") << QStringList{"-7", "COM0"};
    QTest::newRow("port 0 twice") << QStringList{" 0", "0.2"};
}

void TestPortDiscovery::aRefusedTextListsThePortsOfOneLook()
{
    QFETCH(QStringList, texts);
    SerialLink link;
    int looks = 0;
    link.setPortSource(
        [&looks] { return devices({QStringLiteral("/dev/ttyACM%1").arg(++looks)}); });
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i];
        // As the dialog and the headless mode ask.
        const auto number = portNumberFromText(text);
        QVERIFY(!number || !openUnitLine(link, *number));
        const SerialError error = portFailure(text, link);
        QCOMPARE(looks, i + 1);
        QCOMPARE(error.cause, SerialError::Cause::NotAPortNumber);
        QCOMPARE(error.text, text);
        QCOMPARE(error.present.size(), 1);
        QCOMPARE(error.present[0].port.device, QStringLiteral("/dev/ttyACM%1").arg(looks));
    }
}

QTEST_GUILESS_MAIN(TestPortDiscovery)
#include "tst_PortDiscovery.moc"
