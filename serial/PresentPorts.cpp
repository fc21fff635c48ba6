#include "serial/PresentPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

namespace cid {

QList<PresentPort> systemPorts()
{
    QList<PresentPort> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        PresentPort port;
#ifdef Q_OS_WIN
        port.device = info.portName();
#else
        port.device = info.systemLocation();
        port.stableName = stableNameOf(port.device, QStringLiteral("/dev/serial/by-id"));
#endif
        port.manufacturer = info.manufacturer();
        port.product = info.description();
        port.serialNumber = info.serialNumber();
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

QString shownName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString describePort(const NumberedPort &port, const QString &serialWord)
{
    QStringList parts{shownName(port.port.device)};
    QStringList maker;
    for (const QString &part : {port.port.manufacturer, port.port.product}) {
        if (!part.isEmpty() && !maker.contains(shownName(part)))
            maker << shownName(part);
    }
    if (!maker.isEmpty())
        parts << maker.join(QLatin1Char(' '));
    if (!port.port.serialNumber.isEmpty())
        parts << serialWord + QLatin1Char(' ') + shownName(port.port.serialNumber);
    const QString number = port.number > 0 ? QString::number(port.number) : QStringLiteral("-");
    return number + QStringLiteral(" = ") + parts.join(QStringLiteral(", "));
}

} // namespace cid
