#include "serial/PresentPorts.h"

#include "common/OutsideText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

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

} // namespace

PresentPort withUsbAttributes(PresentPort port, const QString &ttyClassFolder)
{
    const QString name = QFileInfo(port.device).fileName();
    if (name.isEmpty())
        return port;
    // The terminal's device (for ttyUSB0 the USB serial port, for ttyACM0 the interface);
    // the USB device, which holds the ids, is a few folders up.
    QString path = QFileInfo(QDir(ttyClassFolder).filePath(name + QStringLiteral("/device")))
                       .canonicalFilePath();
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

QList<PresentPort> systemPorts()
{
    return describedPorts(listedBySystem(), TtyClassFolder, ByIdFolder);
}

QList<PresentPort> describedPorts(const QList<ListedPort> &listed,
                                  [[maybe_unused]] const QString &ttyClassFolder,
                                  [[maybe_unused]] const QString &byIdFolder)
{
    QList<PresentPort> ports;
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
        port.stableName = stableNameOf(port.device, byIdFolder);
        port = withUsbAttributes(port, ttyClassFolder);
        port.identity = identityOf(port.device, ttyClassFolder);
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
    const QDir folder(byIdFolder);
    const auto links = folder.entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.canonicalFilePath() == target)
            return folder.filePath(link.fileName());
    }
    return {};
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
