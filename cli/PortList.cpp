#include "cli/PortList.h"

#include "common/OutsideText.h"
#include "serial/PortResolver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace cid {

QString portListText(const QList<PresentPort> &present, const QString &pattern)
{
    if (present.isEmpty())
        return QStringLiteral("No serial port is present.\n");
    QString text = QStringLiteral(
        "Serial ports present (port number = device, maker and product, serial number):\n");
    for (const NumberedPort &port : numberPorts(present, pattern)) {
        text += describePort(port) + QLatin1Char('\n');
        if (!port.port.stableName.isEmpty())
            text += QStringLiteral("    ") + shownText(port.port.stableName) + QLatin1Char('\n');
    }
    return text;
}

QString portListJson(const QList<PresentPort> &present, const QString &pattern)
{
    QJsonArray ports;
    for (const NumberedPort &port : numberPorts(present, pattern)) {
        ports.append(QJsonObject{
            {QStringLiteral("number"), port.number > 0 ? QJsonValue(port.number) : QJsonValue()},
            {QStringLiteral("device"), port.port.device},
            {QStringLiteral("stableName"), port.port.stableName},
            {QStringLiteral("manufacturer"), port.port.manufacturer},
            {QStringLiteral("product"), port.port.product},
            {QStringLiteral("serialNumber"), port.port.serialNumber}});
    }
    // JSON escapes control characters itself; a directional control it leaves as it is, and
    // on a terminal that would turn the text around it. Its escape is the same text to a
    // program that reads the JSON.
    const QString json = QString::fromUtf8(QJsonDocument(ports).toJson(QJsonDocument::Indented));
    QString shown;
    shown.reserve(json.size());
    for (const QChar c : json) {
        if (isDirectionalControl(c.unicode()))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace cid
