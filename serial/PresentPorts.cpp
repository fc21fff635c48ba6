#include "serial/PresentPorts.h"

#include "common/OutsideText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>
#include <QStringList>

#include <utility>

namespace cid {

namespace {

QString hexId(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

void fill(QString &field, const QString &value)
{
    if (field.isEmpty())
        field = value;
}

QList<ListedPort> listedBySystem()
{
    QList<ListedPort> listed;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
#ifdef Q_OS_WIN
        ListedPort port{info.portName(), info.manufacturer(), info.description(),
                        info.serialNumber()};
#else
        ListedPort port{info.systemLocation(), info.manufacturer(), info.description(),
                        info.serialNumber()};
#endif
        if (info.hasVendorIdentifier())
            port.vendorId = hexId(info.vendorIdentifier());
        if (info.hasProductIdentifier())
            port.productId = hexId(info.productIdentifier());
        listed << port;
    }
    return listed;
}

// The port with what it lacks filled in from the USB device at or a few folders above its
// terminal's device folder in sysfs (deviceFolder: see ttyDeviceFolder; empty: none).
PresentPort withUsbAttributesAt(PresentPort port, const QString &deviceFolder)
{
    // The terminal's device (for ttyUSB0 the USB serial port, for ttyACM0 the interface);
    // the USB device, which holds the ids, is a few folders up.
    QString path = deviceFolder;
    for (int up = 0; up < 4 && !path.isEmpty() && path != QLatin1String("/"); ++up) {
        const QDir folder(path);
        if (folder.exists(QStringLiteral("idVendor")) &&
            folder.exists(QStringLiteral("idProduct"))) {
            fill(port.vendorId, sysfsAttribute(folder, QStringLiteral("idVendor")));
            fill(port.productId, sysfsAttribute(folder, QStringLiteral("idProduct")));
            fill(port.manufacturer, sysfsAttribute(folder, QStringLiteral("manufacturer")));
            fill(port.product, sysfsAttribute(folder, QStringLiteral("product")));
            fill(port.serialNumber, sysfsAttribute(folder, QStringLiteral("serial")));
            break;
        }
        path = QFileInfo(path).path();
    }
    return port;
}

// The links in the folder (byIdFolder), read once, by the device each leads to (its path with
// every link resolved): for each device the first of its links by name, as a path in the folder.
QHash<QString, QString> linksByDevice(const QString &byIdFolder)
{
    QHash<QString, QString> links;
    const QDir folder(byIdFolder);
    const auto entries = folder.entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo &link : entries) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && !links.contains(target))
            links.insert(target, folder.filePath(link.fileName()));
    }
    return links;
}

} // namespace

PresentPort withUsbAttributes(PresentPort port, const QString &ttyClassFolder)
{
    const QString folder = ttyDeviceFolder(QFileInfo(port.device).fileName(), ttyClassFolder);
    return withUsbAttributesAt(std::move(port), folder);
}

bool onUsbDevice([[maybe_unused]] const QString &device)
{
#ifdef Q_OS_WIN
    return false;
#else
    return identityOf(device, TtyClassFolder).kind == DeviceIdentity::Kind::Usb;
#endif
}

QList<PresentPort> systemPorts()
{
    return describedPorts(listedBySystem(), TtyClassFolder, ByIdFolder);
}

QList<PresentPort> describedPorts(const QList<ListedPort> &listed,
                                  [[maybe_unused]] const QString &ttyClassFolder,
                                  [[maybe_unused]] const QString &byIdFolder)
{
    QList<PresentPort> ports;
    ports.reserve(listed.size());
#ifndef Q_OS_WIN
    const QHash<QString, QString> links = linksByDevice(byIdFolder);
#endif
    for (const ListedPort &entry : listed) {
        PresentPort port{.device = entry.device,
                         .stableName = {},
                         .manufacturer = entry.manufacturer,
                         .product = entry.product,
                         .serialNumber = entry.serialNumber,
                         .vendorId = entry.vendorId,
                         .productId = entry.productId};
#ifdef Q_OS_WIN
        port.identity = DeviceIdentity::ofNode(comName(port.device));
#else
        // Each path resolved once: the node for its link and its identity, the folder above
        // its terminal in sysfs for its USB attributes and its identity.
        const QString canonical = QFileInfo(port.device).canonicalFilePath();
        const QString node = canonical.isEmpty() ? port.device : canonical;
        if (!canonical.isEmpty())
            port.stableName = links.value(canonical);
        const QString name = QFileInfo(port.device).fileName();
        const QString nodeName = QFileInfo(node).fileName();
        const QString nodeFolder = ttyDeviceFolder(nodeName, ttyClassFolder);
        const QString folder =
            name == nodeName ? nodeFolder : ttyDeviceFolder(name, ttyClassFolder);
        port = withUsbAttributesAt(std::move(port), folder);
        port.identity = identityAt(node, nodeFolder);
#endif
        ports << port;
    }
    return ports;
}

QString stableNameOf(const QString &device, const QString &byIdFolder)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    return linksByDevice(byIdFolder).value(target);
}

QString describePort(const NumberedPort &port)
{
    QStringList parts{shownText(port.port.device)};
    QStringList maker;
    for (const QString &part : {port.port.manufacturer, port.port.product}) {
        if (!part.isEmpty() && !maker.contains(shownText(part)))
            maker << shownText(part);
    }
    if (!maker.isEmpty())
        parts << maker.join(QLatin1Char(' '));
    if (!port.port.serialNumber.isEmpty())
        parts << QStringLiteral("serial ") + shownText(port.port.serialNumber);
    const QString number = port.number > 0 ? QString::number(port.number) : QStringLiteral("-");
    return number + QStringLiteral(" = ") + parts.join(QStringLiteral(", "));
}

} // namespace cid
