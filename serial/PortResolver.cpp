#include "serial/PortResolver.h"

#include <QFileInfo>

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
    const QString index = QString::number(portNumber - 1);
    const QString candidates[] = {QStringLiteral("/dev/ttyUSB") + index,
                                  QStringLiteral("/dev/ttyACM") + index,
                                  QStringLiteral("/dev/ttyS") + index};
    for (const QString &candidate : candidates) {
        if (isPresent(candidate, present))
            return candidate;
    }
    return candidates[0];
#endif
}

OpenedDevice openedDeviceOf(const QString &device, const QList<PresentPort> &present)
{
    OpenedDevice opened{device, {}, {}, {}};
    for (const PresentPort &port : present) {
        if (port.device == device) {
            opened.vendorId = port.vendorId;
            opened.productId = port.productId;
            opened.serialNumber = port.serialNumber;
        }
    }
    return opened;
}

QString reopenedDevicePath(const OpenedDevice &opened, const QList<PresentPort> &present)
{
    if (opened.vendorId.isEmpty() || opened.productId.isEmpty())
        return opened.device;
    QList<const PresentPort *> same; // the ports with the same ids
    for (const PresentPort &port : present) {
        if (port.vendorId == opened.vendorId && port.productId == opened.productId)
            same << &port;
    }
    if (!opened.serialNumber.isEmpty()) {
        for (const PresentPort *port : same) {
            if (port->serialNumber == opened.serialNumber)
                return port->device;
        }
        return opened.device;
    }
    for (const PresentPort *port : same) {
        if (port->device == opened.device)
            return opened.device;
    }
    return same.size() == 1 ? same.front()->device : opened.device;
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
