/*
 * Turns raw bytes into text one byte at a time: 0x41 0x0d becomes "41 0d" as hex and "A." as
 * printable text.
 */
#include "common/ByteText.h"

namespace cid {

QString hexText(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' '));
}

QString printableText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        text += (u >= 0x20 && u < 0x7F) ? QChar(QLatin1Char(c)) : QChar(u'.');
    }
    return text;
}

} // namespace cid
