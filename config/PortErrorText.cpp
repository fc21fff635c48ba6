#include "config/PortErrorText.h"

#include "config/Texts.h"

#include <QStringList>

namespace cid {

namespace {

// Latin text kept left to right inside a right-to-left line.
QString isolated(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

QString withReason(const QString &what, const QString &reason)
{
    return reason.isEmpty() ? what + QLatin1Char('.')
                            : what + QStringLiteral(" (") + isolated(reason) + QStringLiteral(").");
}

QStringList causeLines(const SerialError &error)
{
    namespace d = texts::detail;
    switch (error.cause) {
    case SerialError::Cause::DeviceNotFound:
        return {withReason(d::deviceNotFound(), error.reason), d::deviceNotFoundFix()};
    case SerialError::Cause::Permission: {
        const QString group = error.group.isEmpty() ? QStringLiteral("dialout") : error.group;
        return {withReason(d::permission(), error.reason),
                d::permissionFix().arg(group) + QLatin1Char(' ') +
                    isolated(QStringLiteral("sudo usermod -aG %1 $USER").arg(group))};
    }
    case SerialError::Cause::Busy:
        return {withReason(d::busy(), error.reason), d::busyFix()};
    case SerialError::Cause::NotAPortNumber:
        return {d::notAPortNumber().arg(isolated(error.text))};
    case SerialError::Cause::LinkLost:
        return {withReason(d::linkLost(), error.reason), d::linkLostFix()};
    case SerialError::Cause::Other:
        break;
    }
    return {withReason(d::other(), error.reason)};
}

} // namespace

QString persianDetail(const SerialError &error)
{
    namespace d = texts::detail;
    QStringList lines;
    if (!error.device.isEmpty())
        lines << d::device() + isolated(shownName(error.device));
    lines << causeLines(error);
    if (error.cause != SerialError::Cause::Busy) {
        QStringList ports;
        for (NumberedPort port : error.present) {
            const QString serial = port.port.serialNumber;
            port.port.serialNumber.clear();
            QString item = isolated(describePort(port, {}));
            if (!serial.isEmpty())
                item += QStringLiteral("، ") + d::serialNumber() + QLatin1Char(' ') +
                        isolated(shownName(serial));
            ports << item;
        }
        lines << (ports.isEmpty() ? d::nonePresent()
                                  : d::present() + ports.join(QStringLiteral("؛ ")));
    }
    return lines.join(QLatin1Char('\n'));
}

QString terminalDetail(const SerialError &error)
{
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("fa")) ? persianDetail(error) : error.detail();
    }
    return error.detail();
}

} // namespace cid
