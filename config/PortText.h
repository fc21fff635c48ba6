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

// Why the port that the text names could not be opened on the link, asked right after
// openUnitLine(link, number) failed (or, for a text with no number from 0 to 255, instead of it):
// a text that names no port (port 0, or no number from 0 to 255 at all) is named itself; any
// other failure is the link's. Either way the ports present come with it, from the one look the
// link took at them when it refused port 0, or else from a look of its own.
inline SerialError portFailure(const QString &text, const SerialLink &link)
{
    const auto number = portNumberFromText(text);
    if (number && *number > 0)
        return link.lastError();
    SerialError error = notAPortNumberError(text);
    const SerialError refused = link.lastError();
    error.present = number && refused.cause == SerialError::Cause::NotAPortNumber
                        ? refused.present
                        : link.presentPorts();
    return error;
}

} // namespace cid
