#pragma once

#include "config/NumberReader.h"
#include "serial/SerialError.h"
#include "serial/SerialLink.h"

#include <QString>

#include <optional>

namespace cid {

// The port number an operator's text names, read as the port box reads it; nothing when it
// lies outside 0 to 255 after rounding. "COM7" (any case, as on Windows) names port 7.
inline std::optional<int> portNumberFromText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        text = trimmed.mid(3);
    return roundToByte(readNumber(text, PortTextForms).value);
}

// Why the port that the text names could not be opened on the link: a text that names no port
// (port 0, or no number from 0 to 255 at all) is named itself; any other failure is the link's.
// Either way the ports present come with it.
inline SerialError portFailure(const QString &text, const SerialLink &link)
{
    const auto number = portNumberFromText(text);
    if (number && *number > 0)
        return link.lastError();
    SerialError error = notAPortNumberError(text);
    error.present = link.presentPorts();
    return error;
}

} // namespace cid
