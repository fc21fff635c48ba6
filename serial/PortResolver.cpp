#include "serial/PortResolver.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace cid {

namespace {

// The highest port number; numbers run from 1.
constexpr int HighestPortNumber = 255;

// portDevicePath, with isPresent saying whether a device is among the present ports.
template <typename IsPresent>
QString pathNamed(int portNumber, const QString &pattern, const IsPresent &isPresent)
{
    if (portNumber < 1)
        return {};
    const QString number = QString::number(portNumber);
    if (!pattern.isEmpty()) {
        QString path = pattern;
        return path.replace(QStringLiteral("{n}"), number);
    }
#ifdef Q_OS_WIN
    Q_UNUSED(isPresent)
    return QStringLiteral("\\\\.\\COM") + number;
#else
    const QStringList candidates = ruleDevicePaths(portNumber);
    for (const QString &candidate : candidates) {
        if (isPresent(candidate))
            return candidate;
    }
    return candidates.first();
#endif
}

// What each port number names under the pattern (or the rule) among the present ports, worked
// out once for all the ports that are numbered; on POSIX systems also where each of those paths
// leads with its links resolved, looked at the first time it is asked and only then.
class NamedPaths {
public:
    NamedPaths(const QList<PresentPort> &present, const QString &pattern)
    {
        QSet<QString> devices;
        for (const PresentPort &port : present)
            devices.insert(port.device);
        const auto isPresent = [&devices](const QString &device) {
            return devices.contains(device);
        };
        for (int n = 1; n <= HighestPortNumber; ++n)
            paths_[std::size_t(n - 1)] = pathNamed(n, pattern, isPresent);
    }

    const QString &path(int number) const { return paths_[std::size_t(number - 1)]; }

#ifndef Q_OS_WIN
    const QString &resolved(int number)
    {
        std::optional<QString> &target = resolved_[std::size_t(number - 1)];
        if (!target)
            target = QFileInfo(path(number)).canonicalFilePath();
        return *target;
    }
#endif

private:
    std::array<QString, HighestPortNumber> paths_;
#ifndef Q_OS_WIN
    std::array<std::optional<QString>, HighestPortNumber> resolved_;
#endif
};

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
    return pathNamed(portNumber, pattern, [&present](const QString &device) {
        return std::any_of(present.begin(), present.end(),
                           [&device](const PresentPort &port) { return port.device == device; });
    });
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
    NamedPaths named(present, pattern);
    QList<NumberedPort> numbered;
    numbered.reserve(present.size());
    for (const PresentPort &port : present) {
        NumberedPort entry{0, port};
#ifndef Q_OS_WIN
        std::optional<QString> resolved; // the port's device, its links resolved, once needed
#endif
        for (int n = 1; n <= HighestPortNumber && entry.number == 0; ++n) {
            const QString &path = named.path(n);
#ifdef Q_OS_WIN
            if (path.endsWith(QLatin1Char('\\') + port.device, Qt::CaseInsensitive))
                entry.number = n;
#else
            // The same device, named directly or through a link (a pattern may name a by-id
            // link).
            if (path == port.device || (!port.stableName.isEmpty() && path == port.stableName)) {
                entry.number = n;
                break;
            }
            const QString &target = named.resolved(n);
            if (target.isEmpty())
                continue;
            if (!resolved)
                resolved = QFileInfo(port.device).canonicalFilePath();
            if (target == *resolved)
                entry.number = n;
#endif
        }
        numbered << entry;
    }
    return numbered;
}

} // namespace cid
