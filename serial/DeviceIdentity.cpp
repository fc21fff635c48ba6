#include "serial/DeviceIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace cid {

namespace {

// The kernel's names in the USB part of sysfs: a device ("1-1", "1-1.2": bus, then the socket
// on each hub down from the root), one of its interfaces ("1-1.2:1.0"), a bus's root hub
// ("usb1").
const QRegularExpression UsbDeviceName(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
const QRegularExpression UsbInterfaceName(QStringLiteral("^\\d+-\\d+(\\.\\d+)*:\\d+\\.\\d+$"));
const QRegularExpression RootHubName(QStringLiteral("^usb\\d+$"));
const QRegularExpression HexId(QStringLiteral("^[0-9a-fA-F]{4}$"));

// How many folders above a terminal's device its USB device may stand: the usb-serial port,
// the interface, the device; a few more for drivers that nest deeper.
constexpr int MostLevels = 8;

DeviceIdentity usbIdentity(const QDir &device, const DeviceIdentity &below)
{
    DeviceIdentity identity = below;
    identity.vendorId = sysfsAttribute(device, QStringLiteral("idVendor")).toLower();
    identity.productId = sysfsAttribute(device, QStringLiteral("idProduct")).toLower();
    if (!HexId.match(identity.vendorId).hasMatch() || !HexId.match(identity.productId).hasMatch())
        return {}; // a USB device that cannot be told from another
    identity.kind = DeviceIdentity::Kind::Usb;
    identity.serialNumber = sysfsAttribute(device, QStringLiteral("serial"));
    identity.socket = device.dirName();
    return identity;
}

} // namespace

QString sysfsAttribute(const QDir &folder, const QString &name)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

DeviceIdentity identityOf(const QString &device, const QString &ttyClassFolder)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString node = canonical.isEmpty() ? device : canonical;
    return identityAt(node, ttyDeviceFolder(QFileInfo(node).fileName(), ttyClassFolder));
}

QString ttyDeviceFolder(const QString &name, const QString &ttyClassFolder)
{
    if (name.isEmpty())
        return {};
    return QFileInfo(QDir(ttyClassFolder).filePath(name + QStringLiteral("/device")))
        .canonicalFilePath();
}

DeviceIdentity identityAt(const QString &node, const QString &deviceFolder)
{
    QString path = deviceFolder;
    DeviceIdentity found;
    bool underUsb = false;
    for (int level = 0; level < MostLevels && !path.isEmpty() && path != QLatin1String("/");
         ++level) {
        const QDir folder(path);
        const QString folderName = folder.dirName();
        if (level == 0)
            found.portNumber = sysfsAttribute(folder, QStringLiteral("port_number"));
        if (UsbDeviceName.match(folderName).hasMatch())
            return usbIdentity(folder, found);
        if (UsbInterfaceName.match(folderName).hasMatch()) {
            underUsb = true;
            if (found.interfaceNumber.isEmpty())
                found.interfaceNumber = sysfsAttribute(folder, QStringLiteral("bInterfaceNumber"));
        }
        if (RootHubName.match(folderName).hasMatch())
            return {};
        path = QFileInfo(path).path();
    }
    return underUsb ? DeviceIdentity{} : DeviceIdentity::ofNode(node);
}

QString comName(const QString &device)
{
    static const QRegularExpression Com(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?(COM\\d+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = Com.match(device);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

} // namespace cid
