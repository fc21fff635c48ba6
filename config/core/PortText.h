#pragma once

#include "config/core/NumberReader.h"

#include <QString>

#include <optional>

namespace cid {

// The port number an operator's text names, read as the port box reads it; nothing when it
// lies outside 0 to 255 after rounding.
inline std::optional<int> portNumberFromText(QStringView text)
{
    return roundToByte(readNumber(text, PortTextForms).value);
}

// Why such a text names no port, for a message's detail (a long text is shortened).
inline QString notAPortNumber(const QString &text)
{
    constexpr qsizetype Shown = 40;
    const QString shown = text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
    return QStringLiteral("\"%1\" is not a port number from 0 to 255.").arg(shown);
}

} // namespace cid
