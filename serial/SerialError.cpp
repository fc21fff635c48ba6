#include "serial/SerialError.h"

#include <QStringList>

namespace cid {

namespace {

QString englishFix(const SerialError &error)
{
    switch (error.cause) {
    case SerialError::Cause::DeviceNotFound:
        return QStringLiteral("Check that the unit is plugged in and that the port number is "
                              "right (cid-setup --list-ports; see --port-pattern).");
    case SerialError::Cause::Permission:
        return QStringLiteral("This user may not open the device: add the user to the group "
                              "that owns it (sudo usermod -aG %1 $USER) and log in again.")
            .arg(error.group.isEmpty() ? QStringLiteral("dialout") : error.group);
    case SerialError::Cause::Busy:
        return QStringLiteral("Another program holds the port: close it and try again.");
    case SerialError::Cause::LinkLost:
        return QStringLiteral("Check the cable and plug the unit in again.");
    case SerialError::Cause::NotAPortNumber:
    case SerialError::Cause::Other:
        break;
    }
    return {};
}

} // namespace

QString SerialError::detail() const
{
    QStringList lines;
    if (!device.isEmpty())
        lines << shownName(device);
    if (cause == Cause::NotAPortNumber)
        lines << QStringLiteral("\"%1\" is not a port number: ports run from 1 to 255.").arg(text);
    else if (cause == Cause::LinkLost)
        lines << (reason.isEmpty() ? QStringLiteral("The unit went away.")
                                   : QStringLiteral("The unit went away (%1).").arg(reason));
    else if (!reason.isEmpty())
        lines << reason;
    const QString fix = englishFix(*this);
    if (!fix.isEmpty())
        lines << fix;
    if (cause != Cause::Busy) {
        QStringList ports;
        for (const NumberedPort &port : present)
            ports << describePort(port, QStringLiteral("serial"));
        lines << (ports.isEmpty() ? QStringLiteral("present: no serial port")
                                  : QStringLiteral("present: ") + ports.join(QStringLiteral("; ")));
    }
    return lines.join(QLatin1Char('\n'));
}

SerialError notAPortNumberError(const QString &text)
{
    constexpr qsizetype Shown = 40;
    SerialError error;
    error.cause = SerialError::Cause::NotAPortNumber;
    error.text = text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
    error.reason = QStringLiteral("not a port number");
    return error;
}

} // namespace cid
