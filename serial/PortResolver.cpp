#include "serial/PortResolver.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace cid {

namespace {

#ifndef Q_OS_WIN
bool isPresent(const QString &device, const QList<PresentPort> &present)
{
    return std::any_of(present.begin(), present.end(),
                       [&device](const PresentPort &port) { return port.device == device; });
}

// The same device, named directly or through a link (a pattern may name a by-id link).
bool sameDevice(const QString &named, const PresentPort &port)
{
    if (named == port.device || (!port.stableName.isEmpty() && named == port.stableName))
        return true;
    const QString canonical = QFileInfo(named).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(port.device).canonicalFilePath();
}
#endif

// Two USB devices of one make with one serial number (both empty: neither has one).
bool sameMakeAndSerial(const DeviceIdentity &a, const DeviceIdentity &b)
{
    return a.kind == DeviceIdentity::Kind::Usb && b.kind == DeviceIdentity::Kind::Usb &&
           a.vendorId == b.vendorId && a.productId == b.productId &&
           a.serialNumber == b.serialNumber;
}

} // namespace

QString portDevicePath(int portNumber, const QString &pattern, const QList<PresentPort> &present)
{
    if (portNumber < 1)
        return {};
    const QString number = QString::number(portNumber);
    if (!pattern.isEmpty()) {
        QString path = pattern;
        return path.replace(QStringLiteral("{n}"), number);
    }
#ifdef Q_OS_WIN
    Q_UNUSED(present)
    return QStringLiteral("\\\\.\\COM") + number;
#else
    const QStringList candidates = ruleDevicePaths(portNumber);
    for (const QString &candidate : candidates) {
        if (isPresent(candidate, present))
            return candidate;
    }
    return candidates.first();
#endif
}

QStringList ruleDevicePaths(int portNumber)
{
#ifdef Q_OS_WIN
    Q_UNUSED(portNumber)
    return {};
#else
    if (portNumber < 1)
        return {};
    const QString index = QString::number(portNumber - 1);
    return {QStringLiteral("/dev/ttyUSB") + index, QStringLiteral("/dev/ttyACM") + index,
            QStringLiteral("/dev/ttyS") + index};
#endif
}

OpenedDevice openedDeviceOf(const QString &device, const QList<PresentPort> &present,
                            const QString &ttyClassFolder)
{
    OpenedDevice opened{device, {}, false, {}};
    const PresentPort *found = nullptr;
    for (const PresentPort &port : present) {
        if (sameNode(port.device, device))
            found = &port;
    }
    if (found) {
        opened.identity = found->identity;
        QStringList name{found->manufacturer};
        if (found->product != found->manufacturer)
            name << found->product;
        name.removeAll(QString());
        opened.name = name.join(QLatin1Char(' '));
    } else if (const QString com = comName(device); !com.isEmpty()) {
        opened.identity = DeviceIdentity::ofNode(com);
    } else {
        opened.identity = identityOf(device, ttyClassFolder);
    }
    const DeviceIdentity &mine = opened.identity;
    opened.bySocket =
        mine.serialNumber.isEmpty() ||
        std::any_of(present.begin(), present.end(), [&mine](const PresentPort &port) {
            return sameMakeAndSerial(port.identity, mine) && port.identity.socket != mine.socket;
        });
    return opened;
}

QString reopenedDevicePath(const OpenedDevice &opened, const QList<PresentPort> &present)
{
    const DeviceIdentity &mine = opened.identity;
    switch (mine.kind) {
    case DeviceIdentity::Kind::Unknown:
        return {};
    case DeviceIdentity::Kind::Node:
        return opened.device;
    case DeviceIdentity::Kind::Usb:
        break;
    }
    // The ports of the same make, serial number and place on their device.
    QList<const PresentPort *> same;
    QStringList sockets;
    for (const PresentPort &port : present) {
        const DeviceIdentity &other = port.identity;
        if (sameMakeAndSerial(other, mine) && other.interfaceNumber == mine.interfaceNumber &&
            other.portNumber == mine.portNumber) {
            same << &port;
            if (!sockets.contains(other.socket))
                sockets << other.socket;
        }
    }
    // One device has that serial number: it, wherever it sits. Otherwise the socket decides.
    if (!opened.bySocket && sockets.size() == 1)
        return same.front()->device;
    for (const PresentPort *port : same) {
        if (port->identity.socket == mine.socket)
            return port->device;
    }
    return {};
}

void keepSessionNumber(QList<NumberedPort> &numbered, int number, const OpenedDevice &opened,
                       const QList<PresentPort> &present)
{
    const QString device = reopenedDevicePath(opened, present);
    for (NumberedPort &port : numbered) {
        if (!device.isEmpty() && sameNode(port.port.device, device))
            port.number = number;
        else if (port.number == number)
            port.number = 0;
    }
}

bool sameNode(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString com = comName(a);
    return !com.isEmpty() && com == comName(b);
}

QList<NumberedPort> numberPorts(const QList<PresentPort> &present, const QString &pattern)
{
    QList<NumberedPort> numbered;
    for (const PresentPort &port : present) {
        NumberedPort entry{0, port};
        for (int n = 1; n <= 255 && entry.number == 0; ++n) {
            const QString named = portDevicePath(n, pattern, present);
#ifdef Q_OS_WIN
            if (named.endsWith(QLatin1Char('\\') + port.device, Qt::CaseInsensitive))
                entry.number = n;
#else
            if (sameDevice(named, port))
                entry.number = n;
#endif
        }
        numbered << entry;
    }
    return numbered;
}

} // namespace cid
